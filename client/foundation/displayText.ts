// Names and texts from strangers (nicknames, club names, chat, posts, server refusals) as the views show
// them: nothing in them may reverse the text around them, hide, or pass for another name, and no length or
// pile of accents may push a view out of shape. The text itself is kept for comparisons and requests; only
// what is drawn goes through here.

/** How many characters of a name are drawn; the rest is cut with an ellipsis. */
export const NAME_MAX_LENGTH = 64;
/** A server's refusal in a toast or under a form: a sentence or two. */
export const NOTICE_MAX_LENGTH = 200;
/** Accents stacked on one letter; more are dropped ("Zalgo" text grows over the lines above and below). */
export const MAX_STACKED_MARKS = 4;

/** What stands in for a character that would otherwise be invisible. */
export const INVISIBLE_MARK = "\uFFFD";
export const ELLIPSIS = "…";

const FIRST_STRONG_ISOLATE = "\u2068";
const POP_DIRECTIONAL_ISOLATE = "\u2069";

// Line breaks and tabs: one space, as a single-line view shows them anyway.
const LINE_BREAKS = /[\t\n\v\f\r\u0085\u2028\u2029]/u;
// Characters that draw nothing (controls, direction marks and overrides, zero-width characters, fillers
// that draw an empty box), and halves of broken surrogate pairs.
// The class lists lone variation selectors and joiners on purpose: they are what it looks for.
const INVISIBLE =
  // eslint-disable-next-line no-misleading-character-class
  /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}\u034F\u115F\u1160\u17B4\u17B5\u180B-\u180F\u2800\u3164\uFE00-\uFE0F\uFFA0\uD800-\uDFFF\u{E0000}-\u{E0FFF}]/u;
const MARK = /\p{M}/u;
const PICTOGRAPH = /\p{Extended_Pictographic}/u;
const ZERO_WIDTH_JOINER = "\u200D";
const EMOJI_VARIATION = /[\uFE0E\uFE0F]/u;
const EMOJI_MODIFIER = /[\u{1F3FB}-\u{1F3FF}]/u;
const KEYCAP_BASE = /[0-9#*]/u;
const TAG = /[\u{E0020}-\u{E007F}]/u;
const BLACK_FLAG = "\u{1F3F4}";
// Strong right-to-left letters and Arabic digits: only these can reorder the text around a name.
const RIGHT_TO_LEFT = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFC\u{10800}-\u{10FFF}\u{1E800}-\u{1EFFF}]/u;

/**
 * Whether an invisible character belongs to an emoji, judged by what is shown before it and the character
 * after it: a joiner between two pictographs (families, professions), a variation selector after a
 * pictograph or a keycap base, the tags of a subdivision flag.
 */
function partOfEmoji(char: string, shownBefore: readonly string[], next: string): boolean {
  const before = shownBefore[shownBefore.length - 1] ?? "";
  if (char === ZERO_WIDTH_JOINER) {
    let left = shownBefore.length - 1;
    while (left > 0 && (EMOJI_VARIATION.test(shownBefore[left]) || EMOJI_MODIFIER.test(shownBefore[left]))) left -= 1;
    return left >= 0 && PICTOGRAPH.test(shownBefore[left]) && PICTOGRAPH.test(next);
  }
  if (EMOJI_VARIATION.test(char)) return PICTOGRAPH.test(before) || KEYCAP_BASE.test(before);
  if (TAG.test(char)) return before === BLACK_FLAG || TAG.test(before);
  return false;
}

/** `text` cut to at most `maxLength` characters (code points), the last of them an ellipsis when cut. */
export function cutText(text: string, maxLength: number): string {
  const chars = Array.from(text);
  if (chars.length <= maxLength) return text;
  // A joiner left at the cut would join nothing.
  return (
    chars
      .slice(0, Math.max(maxLength - 1, 0))
      .join("")
      .replace(/\u200D+$/u, "") + ELLIPSIS
  );
}

/**
 * A text from outside as a view may draw it: line breaks become spaces, invisible characters become a
 * visible mark (except those that hold an emoji together), accents stack at most four high, and the whole
 * is at most `maxLength` characters. Anything that is not a text is shown as empty.
 */
export function displayText(value: unknown, maxLength: number = NAME_MAX_LENGTH): string {
  if (typeof value !== "string") return "";
  const chars = Array.from(value);
  const shown: string[] = [];
  let marks = 0;
  for (let index = 0; index < chars.length && shown.length <= maxLength; index += 1) {
    let char = chars[index];
    if (LINE_BREAKS.test(char)) char = " ";
    else if (INVISIBLE.test(char) && !partOfEmoji(char, shown, chars[index + 1] ?? "")) char = INVISIBLE_MARK;
    if (MARK.test(char)) {
      marks += 1;
      if (marks > MAX_STACKED_MARKS) continue;
    } else {
      marks = 0;
    }
    shown.push(char);
  }
  return cutText(shown.join(""), maxLength);
}

/**
 * A shown text set apart from the text around it, for plain strings (toasts, hints, the window title),
 * where no element can isolate it: a right-to-left name between isolation marks keeps its own direction
 * without reordering its neighbours. Texts without right-to-left letters stay exactly as they are.
 */
export function isolate(shown: string): string {
  return RIGHT_TO_LEFT.test(shown) ? FIRST_STRONG_ISOLATE + shown + POP_DIRECTIONAL_ISOLATE : shown;
}

/** A stranger's name inside a sentence: shown safely and isolated. */
export const inlineName = (value: unknown): string => isolate(displayText(value, NAME_MAX_LENGTH));

/** A server's refusal as the player reads it: one or two sentences, shown safely. */
export const noticeText = (value: unknown): string => isolate(displayText(value, NOTICE_MAX_LENGTH));

/** Whether a text shows anything but blanks and invisible characters. */
export const hasVisibleText = (value: unknown): boolean =>
  displayText(value, Number.MAX_SAFE_INTEGER).replaceAll(INVISIBLE_MARK, "").trim() !== "";
