// What the board's views may ask of the board and of its view state: the callbacks they render, and
// nothing else of either.
import type { Id, LfgPost } from "../foundation/api/wire";
import type { Board, CreatePostDraft } from "./board";
import type { BoardUi } from "./boardUi";
import type { Suggestion } from "./boardFilter";
import type { LfgScope } from "./lfgPost";

export interface ScopeActions {
  toggleScopeMenu(): void;
  closeScopeMenu(): void;
  leaveScopeButton(): void;
  setScope(scope: LfgScope): void;
}

export interface FilterActions {
  typeFilter(text: string): void;
  focusFilter(): void;
  leaveFilterField(): void;
  closeSuggestions(): void;
  chooseSuggestion(suggestion: Suggestion): void;
}

export interface PostActions {
  cancelPost(postId: Id): void;
  joinPost(post: LfgPost): void;
  filterByGame(game: string): void;
  typePassword(password: string): void;
  submitPassword(post: LfgPost): void;
  closePasswordPrompt(): void;
}

export interface DraftActions {
  createPost(): void;
  closeCreateDialog(): void;
  updateDraft(patch: Partial<CreatePostDraft>): void;
}

export interface BoardActions extends ScopeActions, FilterActions, PostActions, DraftActions {
  resetFilter(): void;
  showMorePosts(): void;
  openCreateDialog(): void;
  /** The board view went away: its menus' delayed closes go too. */
  cancelMenuCloses(): void;
}

export const boardActions = (board: Board, ui: BoardUi): BoardActions => ({
  toggleScopeMenu: () => ui.toggleScopeMenu(),
  closeScopeMenu: () => ui.closeScopeMenu(),
  leaveScopeButton: () => ui.leaveScopeButton(),
  setScope: (scope) => {
    ui.closeScopeMenu();
    board.setScope(scope);
  },
  typeFilter: (text) => {
    board.typeFilter(text);
    ui.typedFilter(text);
  },
  focusFilter: () => ui.focusFilter(board.state.filterText),
  leaveFilterField: () => ui.leaveFilterField(),
  closeSuggestions: () => ui.closeSuggestions(),
  chooseSuggestion: (suggestion) => {
    board.chooseSuggestion(suggestion);
    ui.closeSuggestions();
  },
  cancelPost: (postId) => void board.cancelLFG(postId),
  joinPost: (post) => void board.joinPost(post),
  filterByGame: (game) => board.filterByGame(game),
  typePassword: (password) => board.typePassword(password),
  submitPassword: (post) => void board.submitPassword(post),
  closePasswordPrompt: () => board.closePasswordPrompt(),
  createPost: () => void board.createLFG(),
  closeCreateDialog: () => board.closeCreateDialog(),
  updateDraft: (patch) => board.updateDraft(patch),
  resetFilter: () => board.resetFilter(),
  showMorePosts: () => ui.showMorePosts(),
  openCreateDialog: () => board.openCreateDialog(),
  cancelMenuCloses: () => ui.cancelMenuCloses(),
});
