// One post of the board: game, map, author, lock and club on the left; visibility, players and
// the one action on the right.
import { useEffect, useRef } from "preact/hooks";
import type { Id, LfgPost } from "../foundation/api/wire";
import { cardAction, type BoardState } from "./board";
import type { PostActions } from "./boardActions";
import { playersShown, visibilityBadge } from "./lfgPost";
import { TEXTS } from "./texts";
import { Check, Cross, Lock } from "../shell/ui/icons";
import { Name } from "../shell/ui/Name";
import { inlineName } from "../foundation/displayText";

export interface BoardPostCardProps {
  post: LfgPost;
  actions: PostActions;
  state: BoardState;
  ownGuestId: Id | null;
  listedRoomNames: ReadonlySet<string>;
}

function PasswordPrompt({ post, actions, password }: { post: LfgPost; actions: PostActions; password: string }) {
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  return (
    <div class="lfg-password">
      <input
        class="lfg-password-input"
        type="password"
        placeholder={TEXTS.password}
        maxLength={20}
        ref={field}
        value={password}
        onInput={(event) => actions.typePassword((event.target as HTMLInputElement).value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") actions.submitPassword(post);
          else if (event.key === "Escape") actions.closePasswordPrompt();
        }}
      />
      <button class="lfg-password-submit" onClick={() => actions.submitPassword(post)}>
        {TEXTS.signIn}
      </button>
      <button
        class="lfg-password-close"
        aria-label={TEXTS.closePasswordPrompt}
        onClick={() => actions.closePasswordPrompt()}
      >
        <Cross size={12} />
      </button>
    </div>
  );
}

function CardAction(props: BoardPostCardProps) {
  const { post, actions, state } = props;
  switch (cardAction(post, props.ownGuestId, props.listedRoomNames, state)) {
    case "close":
      return (
        <button class="lfg-close-btn" onClick={() => actions.cancelPost(post.id)}>
          {TEXTS.closeSearch}
        </button>
      );
    case "creating":
      return (
        <button class="lfg-close-btn" disabled>
          {TEXTS.closeSearch}
        </button>
      );
    case "inRoom":
      return (
        <button class="lfg-join-btn joined" disabled>
          <Check size={14} />
          {TEXTS.inRoom}
        </button>
      );
    case "password":
      return <PasswordPrompt post={post} actions={actions} password={state.passwordPrompt?.password ?? ""} />;
    case "join":
      return (
        <button class="lfg-join-btn" onClick={() => actions.joinPost(post)}>
          {post.has_password && <Lock size={12} />}
          {TEXTS.join}
        </button>
      );
  }
}

export function BoardPostCard(props: BoardPostCardProps) {
  const { post, actions, state } = props;
  const badge = post.visibility ? visibilityBadge(post.visibility) : null;
  return (
    <div class="lfg-card">
      <div class="lfg-card-left">
        {/* The hint on the game names the filter; the whole title is in the field's text once chosen. */}
        <button class="lfg-card-game" data-tooltip={TEXTS.filterByGame} onClick={() => actions.filterByGame(post.game)}>
          <span class="lfg-card-game-text" title={inlineName(post.game)}>
            <Name text={post.game} />
          </span>
        </button>
        {post.map && (
          <span class="lfg-card-map" title={inlineName(post.map)}>
            <Name text={post.map} />
          </span>
        )}
        <span class="lfg-card-author" title={inlineName(post.nickname)}>
          <Name text={post.nickname} />
        </span>
        {post.has_password && (
          <span
            class="lfg-card-lock"
            data-tooltip={TEXTS.passwordRequired}
            role="img"
            aria-label={TEXTS.passwordRequired}
          >
            <Lock size={12} />
          </span>
        )}
        {post.vede_name && state.lfgScope !== "my_vede" && (
          <span class="lfg-card-club" title={inlineName(post.vede_name)}>
            <Name text={post.vede_name} />
          </span>
        )}
      </div>
      <div class="lfg-card-right">
        {badge && (
          <span class="lfg-visibility" style={{ color: badge.color, background: badge.background }}>
            {badge.label}
          </span>
        )}
        <span class="lfg-card-players">
          {playersShown(post)}/{post.team_size}
        </span>
        <CardAction {...props} />
      </div>
    </div>
  );
}
