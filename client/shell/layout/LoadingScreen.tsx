import { TEXTS } from "../texts";

export const LoadingScreen = () => (
  <div class="auth-container">
    <div class="auth-form loading-card">
      <span class="loading-text">{TEXTS.loading}</span>
    </div>
  </div>
);
