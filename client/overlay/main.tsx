// The overlay window's document: the microphone badge, drawn where the host asks for it.
import { installOverlay } from "./overlayDocument";
import "./overlay.css";

installOverlay(window);
