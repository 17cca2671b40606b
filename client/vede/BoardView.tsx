// The looking-for-group board under the room panel: header with scope, game filter and
// "Создать пост", then the post cards.
import { useEffect, useRef } from "preact/hooks";
import { useMenuKeys, useShownWhole } from "../shell/ui/menu";
import { useStore } from "../shell/ui/useStore";
import { BoardPostCard } from "./BoardPostCard";
import { filterPosts, gameSuggestions } from "./boardFilter";
import type { SessionState } from "../foundation/session";
import type { ListedRoom } from "../foundation/contracts";
import type { ReadableStore, Store } from "../foundation/store";
import type { BoardState } from "./board";
import type { BoardUiState } from "./boardUi";
import type { BoardActions, FilterActions, ScopeActions } from "./boardActions";
import { SCOPES, scopeLabel } from "./lfgPost";
import "./board.css";
import { Chevron, Cross, Plus, Search, Users } from "../shell/ui/icons";
import { TEXTS } from "./texts";
import { Name } from "../shell/ui/Name";

/** Focus leaving a widget for somewhere outside it; the widget's own menu does not count. */
const leavesWidget = (event: FocusEvent) =>
  !(event.currentTarget as Element).contains(event.relatedTarget as Node | null);

interface ScopeProps {
  board: ReadableStore<BoardState>;
  ui: ReadableStore<BoardUiState>;
  actions: ScopeActions;
}

function ScopeMenu({ board, ui, actions }: ScopeProps) {
  const { lfgScope } = useStore(board);
  const { scopeMenuOpen } = useStore(ui);
  return (
    <div class="lfg-scope" onFocusOut={(event) => leavesWidget(event) && actions.leaveScopeButton()}>
      <button
        class="lfg-scope-btn"
        aria-haspopup="menu"
        aria-expanded={scopeMenuOpen}
        onClick={() => actions.toggleScopeMenu()}
      >
        <span>{scopeLabel(lfgScope)}</span>
        <Chevron size={12} open={true} />
      </button>
      {scopeMenuOpen && <ScopeList lfgScope={lfgScope} actions={actions} />}
    </div>
  );
}

function ScopeList({ lfgScope, actions }: { lfgScope: BoardState["lfgScope"]; actions: ScopeActions }) {
  const menu = useMenuKeys(() => actions.closeScopeMenu());
  return (
    <div class="lfg-scope-menu" role="menu" ref={menu.ref} onKeyDown={menu.onKeyDown}>
      {SCOPES.map((scope) => (
        <button
          key={scope.value}
          role="menuitemradio"
          aria-checked={scope.value === lfgScope}
          class={scope.value === lfgScope ? "lfg-scope-item active" : "lfg-scope-item"}
          onMouseDown={(event) => event.preventDefault()}
          onClick={menu.choose(() => actions.setScope(scope.value))}
        >
          {scope.label}
        </button>
      ))}
    </div>
  );
}

interface FilterProps {
  board: ReadableStore<BoardState>;
  ui: ReadableStore<BoardUiState>;
  actions: FilterActions;
}

function GameFilter({ board, ui, actions }: FilterProps) {
  const state = useStore(board);
  const { suggestionsOpen } = useStore(ui);
  const field = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const suggestions = suggestionsOpen ? gameSuggestions(state.filterText, state.lfgPosts) : [];
  useShownWhole(list, suggestions.length > 0);
  return (
    <div
      class="lfg-filter"
      onFocusOut={(event) => leavesWidget(event) && actions.leaveFilterField()}
      onKeyDown={(event) => {
        if (event.key !== "Escape" || !suggestionsOpen) return;
        event.preventDefault();
        field.current?.focus();
        actions.closeSuggestions();
      }}
    >
      <Search size={14} />
      <input
        ref={field}
        class="lfg-filter-input"
        type="text"
        placeholder={TEXTS.searchGame}
        value={state.filterText}
        onInput={(event) => actions.typeFilter((event.target as HTMLInputElement).value)}
        onFocus={() => actions.focusFilter()}
      />
      {suggestions.length > 0 && (
        <div class="lfg-suggestions" ref={list}>
          {suggestions.map((suggestion) => (
            <button
              key={suggestion.value}
              class={suggestion.custom ? "lfg-suggestion custom" : "lfg-suggestion"}
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => {
                field.current?.focus();
                actions.chooseSuggestion(suggestion);
              }}
            >
              {suggestion.custom ? <Name text={suggestion.label} /> : suggestion.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

export interface BoardViewProps {
  board: ReadableStore<BoardState>;
  /** The board's menus, open or not. */
  ui: ReadableStore<BoardUiState>;
  actions: BoardActions;
  /** The room list: a post whose room is listed shows so. */
  rooms: ReadableStore<{ rooms: ListedRoom[] }>;
  session: Store<SessionState>;
}

export function BoardView(props: BoardViewProps) {
  const { board, actions } = props;
  const state = useStore(board);
  useEffect(() => () => actions.cancelMenuCloses(), [actions]);
  const rooms = useStore(props.rooms);
  const session = useStore(props.session);
  const { postsShown } = useStore(props.ui);
  const listedRoomNames = new Set(rooms.rooms.map((room) => room.roomName));
  const shown = filterPosts(state.lfgPosts, state.gameFilter);
  const drawn = shown.slice(0, postsShown);

  return (
    <div class="lfg-section">
      <div class="lfg-header">
        <div class="lfg-title">
          <Users size={18} />
          <span>{TEXTS.boardTitle}</span>
        </div>
        <div class="lfg-controls">
          <ScopeMenu board={board} ui={props.ui} actions={actions} />
          <GameFilter board={board} ui={props.ui} actions={actions} />
          {state.gameFilter && (
            <button
              class="lfg-filter-reset"
              data-tooltip={TEXTS.resetFilter}
              aria-label={TEXTS.resetFilter}
              onClick={() => actions.resetFilter()}
            >
              <Cross size={14} />
            </button>
          )}
          <button class="lfg-create-btn" onClick={() => actions.openCreateDialog()}>
            <Plus size={14} />
            {TEXTS.createPost}
          </button>
        </div>
      </div>
      <div class="lfg-list">
        {shown.length === 0 ? (
          <div class="lfg-empty">
            <div class="lfg-empty-title">{TEXTS.emptyBoardTitle}</div>
            <div class="lfg-empty-hint">{TEXTS.emptyBoardHint}</div>
            <div class="lfg-empty-hint">{TEXTS.emptyBoardCreateHint}</div>
          </div>
        ) : (
          drawn.map((post) => (
            <BoardPostCard
              key={post.id}
              post={post}
              actions={actions}
              state={state}
              ownGuestId={session.guest?.id ?? null}
              listedRoomNames={listedRoomNames}
            />
          ))
        )}
        {shown.length > drawn.length && (
          <button class="lfg-more-btn" onClick={() => actions.showMorePosts()}>
            {TEXTS.morePosts(shown.length - drawn.length)}
          </button>
        )}
      </div>
    </div>
  );
}
