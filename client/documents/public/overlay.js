// The host shows the window, calls showOverlay, and later hideOverlay before hiding the window again.
(function () {
  var svgOpen = '<svg viewBox="0 0 24 24" aria-hidden="true">';
  var icons = {
    open:
      svgOpen +
      '<rect x="9" y="2" width="6" height="12" rx="3" />' +
      '<path d="M5 10v1a7 7 0 0 0 14 0v-1" />' +
      '<path d="M12 18v4" />' +
      '<path d="M8 22h8" />' +
      "</svg>",
    muted:
      svgOpen +
      '<path d="M15 11V5a3 3 0 0 0-6 0v2" />' +
      '<path d="M9 11a3 3 0 0 0 3.5 2.95" />' +
      '<path d="M5 10v1a7 7 0 0 0 9.96 6.34" />' +
      '<path d="M19 10v1a7 7 0 0 1-1.4 4.2" />' +
      '<path d="M12 18v4" />' +
      '<path d="M8 22h8" />' +
      '<path d="M2 2l20 20" />' +
      "</svg>",
  };
  var container = document.getElementById("overlay");
  var status = document.getElementById("status");
  // The state drawn: a repeated request for it leaves the page as it is, so it costs no new frame.
  var drawn = null;

  window.showOverlay = function (muted) {
    if (drawn !== muted) {
      status.className = "mic-status " + (muted ? "muted" : "unmuted");
      status.innerHTML = muted ? icons.muted : icons.open;
      drawn = muted;
    }
    container.classList.add("visible");
  };

  window.hideOverlay = function () {
    container.classList.remove("visible");
  };
})();
