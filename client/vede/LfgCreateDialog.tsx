// The create-post dialog; its fields live in the board's draft and stay while it is closed.
import { Modal } from "../shell/ui/Modal";
import { useStore } from "../shell/ui/useStore";
import type { BoardState } from "./board";
import type { DraftActions } from "./boardActions";
import type { Store } from "../foundation/store";
import { GAMES, OTHER_GAME, TEAM_SIZES, VISIBILITIES, type LfgVisibility } from "./lfgPost";
import "./board.css";

const valueOf = (event: Event) => (event.target as HTMLInputElement | HTMLSelectElement).value;

export function LfgCreateDialog({ board, actions }: { board: Store<BoardState>; actions: DraftActions }) {
  const { draft, dialogOpen } = useStore(board);
  if (!dialogOpen) return null;

  const submit = (event: Event) => {
    event.preventDefault();
    actions.createPost();
  };
  return (
    <Modal title="Создать пост" class="lfg-create-modal" onClose={() => actions.closeCreateDialog()} onSubmit={submit}>
      <div class="form-group">
        <label for="lfg-game">Игра</label>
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
          <label for="lfg-custom-game">Название игры</label>
          <input
            id="lfg-custom-game"
            type="text"
            placeholder="Введите название игры"
            maxLength={50}
            value={draft.customGame}
            onInput={(event) => actions.updateDraft({ customGame: valueOf(event) })}
          />
        </div>
      )}
      <div class="form-group">
        <label for="lfg-map">Карта (опционально)</label>
        <input
          id="lfg-map"
          type="text"
          placeholder="Любая карта"
          value={draft.map}
          onInput={(event) => actions.updateDraft({ map: valueOf(event) })}
        />
      </div>
      <div class="form-group">
        <label for="lfg-team-size">Ищу игроков в команду</label>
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
          Не снимать пост при заполнении
        </label>
        <div class="lfg-hint">Можно выгнать неподходящего игрока — место освободится для других</div>
      </div>
      <div class="form-group">
        <label for="lfg-visibility">Кто увидит пост</label>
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
        <label for="lfg-password">Пароль для входа</label>
        <input
          id="lfg-password"
          type="password"
          placeholder="Оставьте пустым — вход свободный"
          maxLength={20}
          autoComplete="new-password"
          value={draft.password}
          onInput={(event) => actions.updateDraft({ password: valueOf(event) })}
        />
      </div>
      <div class="modal-actions">
        <button type="button" class="btn-cancel" onClick={() => actions.closeCreateDialog()}>
          Отмена
        </button>
        <button type="submit" class="btn-confirm">
          Создать
        </button>
      </div>
    </Modal>
  );
}
