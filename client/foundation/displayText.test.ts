import fc from "fast-check";
import { describe, expect, test } from "vitest";
import {
  ELLIPSIS,
  INVISIBLE_MARK,
  MAX_STACKED_MARKS,
  NAME_MAX_LENGTH,
  cutText,
  displayText,
  inlineName,
  isolate,
} from "./displayText";

const FSI = "\u2068";
const PDI = "\u2069";

describe("a name is shown as it is when nothing in it hides or turns", () => {
  test.each([
    ["Cyrillic", "Аня"],
    ["Latin with digits and signs", "xX_Sn1per_Xx [PC-7]"],
    ["an emoji joined of several", "👨‍👩‍👧 Семья"],
    ["a profession emoji with a skin tone", "👩🏽‍💻 кодер"],
    ["a heart with its emoji variation", "❤️ Люба"],
    ["a keycap", "1️⃣ первый"],
    ["a subdivision flag", "🏴󠁧󠁢󠁳󠁣󠁴󠁿 Scot"],
    ["accents that combine", "Zoë e\u0301"],
    ["Hebrew", "שלום"],
    ["the names the engine knows as members", "__proto__ constructor toString"],
  ])("%s", (_title, name) => {
    expect(displayText(name)).toBe(name);
  });
});

describe("what could hide, turn the text around or pass for another name becomes visible", () => {
  test.each([
    ["a right-to-left override", "Аня\u202Eevil", `Аня${INVISIBLE_MARK}evil`],
    ["an isolate left open", "\u2067Боря", `${INVISIBLE_MARK}Боря`],
    ["a direction mark", "Аня\u200F", `Аня${INVISIBLE_MARK}`],
    ["a zero-width space", "Ан\u200Bя", `Ан${INVISIBLE_MARK}я`],
    ["a joiner between letters", "Ан\u200Dя", `Ан${INVISIBLE_MARK}я`],
    ["a byte order mark", "\uFEFFАня", `${INVISIBLE_MARK}Аня`],
    ["a soft hyphen", "Ан\u00ADя", `Ан${INVISIBLE_MARK}я`],
    ["a Hangul filler that draws a blank", "\u3164", INVISIBLE_MARK],
    ["a control character", "A\u0000B\u001B[31m", `A${INVISIBLE_MARK}B${INVISIBLE_MARK}[31m`],
    ["a variation selector on a letter", "Аня\uFE0F", `Аня${INVISIBLE_MARK}`],
    ["a tag without its flag", "Аня\u{E0041}", `Аня${INVISIBLE_MARK}`],
    ["half of a surrogate pair", "Аня\uD83D", `Аня${INVISIBLE_MARK}`],
    ["line breaks and tabs", "Аня\nБоря\tВера\u2028", "Аня Боря Вера "],
  ])("%s", (_title, name, shown) => {
    expect(displayText(name)).toBe(shown);
  });

  test("accents pile at most four high", () => {
    expect(displayText("Z" + "\u0301".repeat(40) + "ok")).toBe("Z" + "\u0301".repeat(MAX_STACKED_MARKS) + "ok");
  });

  test("a long name is cut with an ellipsis, never in the middle of a character", () => {
    const shown = displayText("😀".repeat(200));
    expect(Array.from(shown)).toHaveLength(NAME_MAX_LENGTH);
    expect(shown).toBe("😀".repeat(NAME_MAX_LENGTH - 1) + ELLIPSIS);
    expect(cutText("abc", 3)).toBe("abc");
    expect(cutText("abcd", 3)).toBe("ab" + ELLIPSIS);
  });

  test.each([null, undefined, 42, {}, ["Аня"]])("%j is shown as empty", (value) => {
    expect(displayText(value)).toBe("");
  });
});

describe("isolation in plain text", () => {
  test("a right-to-left name sits between isolation marks; others stay as they are", () => {
    expect(inlineName("שלום")).toBe(FSI + "שלום" + PDI);
    expect(inlineName("Аня")).toBe("Аня");
    expect(inlineName("x\u202Eשלום")).toBe(FSI + `x${INVISIBLE_MARK}שלום` + PDI);
  });
});

// Everything that does not draw: controls, format characters, fillers, variation selectors, tags, lone surrogates.
// eslint-disable-next-line no-misleading-character-class -- lone selectors and joiners are what it looks for
const UNSAFE = /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}\u034F\u115F\u1160\u3164\uFFA0\uFE00-\uFE0F\uD800-\uDFFF\u{E0000}-\u{E0FFF}]/u;
const EMOJI_ELEMENT = String.raw`(?:\u{1F3F4}[\u{E0020}-\u{E007F}]+|\p{Extended_Pictographic}[\u{1F3FB}-\u{1F3FF}\uFE0E\uFE0F]*)`;
// eslint-disable-next-line no-misleading-character-class -- as above
const EMOJI_PARTS = new RegExp(String.raw`${EMOJI_ELEMENT}(?:\u200D${EMOJI_ELEMENT})*|[0-9#*][\uFE0E\uFE0F]`, "gu");
const MARK_RUN = new RegExp(`\\p{M}{${MAX_STACKED_MARKS + 1}}`, "u");

/** Strings of every kind of code unit and code point, and the characters that do harm, mixed. */
const hostile = fc.oneof(
  fc.string({ unit: "binary", maxLength: 300 }),
  fc.string({ unit: "grapheme", maxLength: 100 }),
  fc
    .array(
      fc.constantFrom(
        "\u202E",
        "\u2066",
        "\u2069",
        "\u200B",
        "\u200D",
        "\uFE0F",
        "\uFE0E",
        "\u0301",
        "\uD800",
        "\u{E0041}",
        "😀",
        "א",
        "а",
        "\n",
        "🏴",
      ),
      { maxLength: 200 },
    )
    .map((parts) => parts.join("")),
  fc.anything(),
);

describe("any input", () => {
  test("never throws, and gives a text a view can draw", () => {
    fc.assert(
      fc.property(hostile, fc.integer({ min: 1, max: 600 }), (value, maxLength) => {
        const shown = displayText(value, maxLength);
        expect(typeof shown).toBe("string");
        expect(Array.from(shown).length).toBeLessThanOrEqual(maxLength);
        expect(shown.replace(EMOJI_PARTS, "")).not.toMatch(UNSAFE);
        expect(shown).not.toMatch(MARK_RUN);
        expect(displayText(shown, maxLength)).toBe(shown);
      }),
      { numRuns: 2000 },
    );
  });

  test("isolated, it opens and closes exactly one isolate or none", () => {
    fc.assert(
      fc.property(hostile, (value) => {
        const inline = inlineName(value);
        const opened = (inline.match(/\u2068/gu) ?? []).length;
        const closed = (inline.match(/\u2069/gu) ?? []).length;
        expect(opened).toBe(closed);
        expect(opened).toBeLessThanOrEqual(1);
        if (opened) expect(inline.startsWith(FSI) && inline.endsWith(PDI)).toBe(true);
        expect(isolate(displayText(value))).toBe(inline);
      }),
      { numRuns: 1000 },
    );
  });
});
