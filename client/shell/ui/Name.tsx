// A stranger's name or text in a view: isolated from the text around it (so a right-to-left name cannot
// reorder its neighbours) and shown safely (see foundation/displayText.ts).
import { displayText, NAME_MAX_LENGTH } from "../../foundation/displayText";

export function Name({ text, maxLength = NAME_MAX_LENGTH }: { text: unknown; maxLength?: number }) {
  return <bdi>{displayText(text, maxLength)}</bdi>;
}
