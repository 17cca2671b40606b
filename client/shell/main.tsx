import { render } from "preact";

render(<div class="loading-screen">Velmora Vede Veriv</div>, document.getElementById("app")!);
