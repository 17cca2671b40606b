// The letter an avatar shows: the first character a reader sees, not the first UTF-16 unit, so a
// name that begins with an emoji, a flag or an accented letter keeps it whole.
import { displayText } from "../../foundation/displayText";

const graphemes = new Intl.Segmenter(undefined, { granularity: "grapheme" });

/** The first user-perceived character of a name as it is shown, upper-cased; empty for an empty name. */
export function avatarLetter(name: string): string {
  const first = graphemes.segment(displayText(name))[Symbol.iterator]().next();
  return first.done ? "" : first.value.segment.toUpperCase();
}
