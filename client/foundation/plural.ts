// Counts in Russian: the noun after a number takes one of three forms (1 участник, 2 участника,
// 5 участников, 21 участник, 11 участников).

/** A noun's forms after 1 (and 21, 31…), after 2–4 (22–24…) and after the rest (0, 5–20, 25–30…). */
export interface PluralForms {
  one: string;
  few: string;
  many: string;
}

const rules = new Intl.PluralRules("ru-RU");

/** The form of the noun that follows `count`. */
export function pluralForm(count: number, forms: PluralForms): string {
  const category = rules.select(Math.abs(Math.trunc(count)));
  return category === "one" ? forms.one : category === "few" ? forms.few : forms.many;
}

/** "{count} {noun}", the noun in the form the count asks for. */
export const countOf = (count: number, forms: PluralForms): string => `${count} ${pluralForm(count, forms)}`;
