// The Russian layout's letters and the US-layout characters of the same physical keys, so that a
// combination recorded on either layout names the same key.

/** Upper-case Russian letter → the US character of its key (upper case where it is a letter). */
const SAME_KEY: Record<string, string> = {
  Ё: "`",
  Й: "Q",
  Ц: "W",
  У: "E",
  К: "R",
  Е: "T",
  Н: "Y",
  Г: "U",
  Ш: "I",
  Щ: "O",
  З: "P",
  Х: "[",
  Ъ: "]",
  Ф: "A",
  Ы: "S",
  В: "D",
  А: "F",
  П: "G",
  Р: "H",
  О: "J",
  Л: "K",
  Д: "L",
  Ж: ";",
  Э: "'",
  Я: "Z",
  Ч: "X",
  С: "C",
  М: "V",
  И: "B",
  Т: "N",
  Ь: "M",
  Б: ",",
  Ю: ".",
};

const LATIN_BY_CYRILLIC = new Map<string, string>(
  Object.entries(SAME_KEY).flatMap(([cyrillic, latin]) => [
    [cyrillic, latin],
    [cyrillic.toLowerCase(), latin.toLowerCase()],
  ]),
);

/** Replaces every Russian letter by the US character of its key; other characters stay. */
export const cyrillicToLatin = (text: string): string =>
  Array.from(text, (char) => LATIN_BY_CYRILLIC.get(char) ?? char).join("");
