export const LoadingScreen = () => (
  <div class="auth-container">
    <div class="auth-form loading-card">
      <span class="loading-text">Загрузка...</span>
    </div>
  </div>
);
