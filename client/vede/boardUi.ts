// The board's own view state: whether the scope menu and the game suggestions are open, their delayed
// closes when the pointer or the focus leaves them, and how many posts are drawn. The posts, the scope and
// the filter are the core's (./board.ts).
import { createStore, type Store } from "../foundation/store";
import type { Timers } from "../foundation/timers";

export const MENU_CLOSE_DELAY_MS = 200;
/** Posts drawn at first, and drawn more by each "Показать ещё": a club's busiest board stays a small page. */
export const POSTS_PAGE = 50;

export interface BoardUiState {
  scopeMenuOpen: boolean;
  suggestionsOpen: boolean;
  /** How many of the posts the filter keeps are drawn. */
  postsShown: number;
}

/** The board's menus that close a moment after their control is left, by the state flag they clear. */
type Menu = "scopeMenuOpen" | "suggestionsOpen";

const initialBoardUiState = (): BoardUiState => ({
  scopeMenuOpen: false,
  suggestionsOpen: false,
  postsShown: POSTS_PAGE,
});

export class BoardUi {
  readonly store: Store<BoardUiState> = createStore(initialBoardUiState());
  private readonly closeTimers = new Map<Menu, unknown>();

  constructor(private readonly timers: Timers) {}

  get state(): BoardUiState {
    return this.store.get();
  }

  toggleScopeMenu(): void {
    this.cancelClose("scopeMenuOpen");
    this.store.set((state) => ({ scopeMenuOpen: !state.scopeMenuOpen }));
  }

  closeScopeMenu(): void {
    this.store.set({ scopeMenuOpen: false });
  }

  /** Leaving the scope button: late enough for a click on a menu entry to land first. */
  leaveScopeButton(): void {
    this.closeLater("scopeMenuOpen");
  }

  /** Typing in the filter field: the suggestions show while there is text. */
  typedFilter(text: string): void {
    this.cancelClose("suggestionsOpen");
    this.store.set({ suggestionsOpen: text !== "" });
  }

  /** Focusing the filter field shows the suggestions for the text it holds. */
  focusFilter(text: string): void {
    this.cancelClose("suggestionsOpen");
    if (text) this.store.set({ suggestionsOpen: true });
  }

  leaveFilterField(): void {
    this.closeLater("suggestionsOpen");
  }

  closeSuggestions(): void {
    this.store.set({ suggestionsOpen: false });
  }

  showMorePosts(): void {
    this.store.set((state) => ({ postsShown: state.postsShown + POSTS_PAGE }));
  }

  /** The board's view went away: no menu closes after it. */
  cancelMenuCloses(): void {
    this.cancelClose("scopeMenuOpen");
    this.cancelClose("suggestionsOpen");
  }

  /** Sign-out: every menu closed, nothing left to close later. */
  clear(): void {
    this.cancelMenuCloses();
    this.store.set(initialBoardUiState());
  }

  private closeLater(menu: Menu): void {
    this.cancelClose(menu);
    this.closeTimers.set(
      menu,
      this.timers.setTimeout(() => {
        this.closeTimers.delete(menu);
        this.store.set({ [menu]: false });
      }, MENU_CLOSE_DELAY_MS),
    );
  }

  /** A menu opened again before its delayed close keeps open. */
  private cancelClose(menu: Menu): void {
    if (!this.closeTimers.has(menu)) return;
    this.timers.clearTimeout(this.closeTimers.get(menu));
    this.closeTimers.delete(menu);
  }
}
