// Page expressions the benchmarks evaluate in the program's documents.

/** Clicks the first element that matches `selector`. */
export const click = (selector: string) => `document.querySelector(${JSON.stringify(selector)}).click()`;
