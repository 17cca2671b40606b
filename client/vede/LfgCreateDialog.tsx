// The create-post dialog; its fields live in the board's draft and stay while it is closed.
import { Modal } from "../shell/ui/Modal";
import { useStore } from "../shell/ui/useStore";
import type { BoardState } from "./board";
import type { DraftActions } from "./boardActions";
import type { Store } from "../foundation/store";
import { GAMES, OTHER_GAME, TEAM_SIZES, VISIBILITIES, type LfgVisibility } from "./lfgPost";
import "./board.css";
import { TEXTS } from "./texts";

const valueOf = (event: Event) => (event.target as HTMLInputElement | HTMLSelectElement).value;

export function LfgCreateDialog({ board, actions }: { board: Store<BoardState>; actions: DraftActions }) {
  const { draft, dialogOpen } = useStore(board);
  if (!dialogOpen) return null;

  const submit = (event: Event) => {
    event.preventDefault();
    actions.createPost();
  };
  return (
    <Modal
      title={TEXTS.createPost}
      class="lfg-create-modal"
      onClose={() => actions.closeCreateDialog()}
      onSubmit={submit}
    >
      <div class="form-group">
        <label for="lfg-game">{TEXTS.game}</label>
        <select id="lfg-game" value={draft.game} onChange={(event) => actions.updateDraft({ game: valueOf(event) })}>
          {GAMES.map((game) => (
            <option key={game.value} value={game.value}>
              {game.label}
            </option>
          ))}
        </select>
      </div>
      {draft.game === OTHER_GAME && (
        <div class="form-group">
          <label for="lfg-custom-game">{TEXTS.gameName}</label>
          <input
            id="lfg-custom-game"
            type="text"
            placeholder={TEXTS.enterGameName}
            maxLength={50}
            value={draft.customGame}
            onInput={(event) => actions.updateDraft({ customGame: valueOf(event) })}
          />
        </div>
      )}
      <div class="form-group">
        <label for="lfg-map">{TEXTS.map}</label>
        <input
          id="lfg-map"
          type="text"
          placeholder={TEXTS.anyMap}
          value={draft.map}
          onInput={(event) => actions.updateDraft({ map: valueOf(event) })}
        />
      </div>
      <div class="form-group">
        <label for="lfg-team-size">{TEXTS.teamSize}</label>
        <select
          id="lfg-team-size"
          value={String(draft.teamSize)}
          onChange={(event) => actions.updateDraft({ teamSize: Number(valueOf(event)) })}
        >
          {TEAM_SIZES.map((size) => (
            <option key={size.value} value={String(size.value)}>
              {size.label}
            </option>
          ))}
        </select>
      </div>
      <div class="form-group lfg-keep-open">
        <label class="lfg-checkbox">
          <input
            type="checkbox"
            checked={draft.manualClose}
            onChange={(event) => actions.updateDraft({ manualClose: (event.target as HTMLInputElement).checked })}
          />
          {TEXTS.keepPost}
        </label>
        <div class="lfg-hint">{TEXTS.kickHint}</div>
      </div>
      <div class="form-group">
        <label for="lfg-visibility">{TEXTS.visibility}</label>
        <select
          id="lfg-visibility"
          value={draft.visibility}
          onChange={(event) => actions.updateDraft({ visibility: valueOf(event) as LfgVisibility })}
        >
          {VISIBILITIES.map((visibility) => (
            <option key={visibility.value} value={visibility.value}>
              {visibility.label}
            </option>
          ))}
        </select>
      </div>
      <div class="form-group">
        <label for="lfg-password">{TEXTS.postPassword}</label>
        <input
          id="lfg-password"
          type="password"
          placeholder={TEXTS.postPasswordPlaceholder}
          maxLength={20}
          autoComplete="new-password"
          value={draft.password}
          onInput={(event) => actions.updateDraft({ password: valueOf(event) })}
        />
      </div>
      <div class="modal-actions">
        <button type="button" class="btn-cancel" onClick={() => actions.closeCreateDialog()}>
          {TEXTS.cancel}
        </button>
        <button type="submit" class="btn-confirm">
          {TEXTS.create}
        </button>
      </div>
    </Modal>
  );
}
