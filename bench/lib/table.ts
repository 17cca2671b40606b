// The benchmarks' tables: figures as "median (min–max)", printed as Markdown tables.
import { median } from "./stats.mjs";

/** Median (min–max) of repeated measurements; "–" for none. */
export const spread = (values: number[], digits = 1) =>
  values.length === 0
    ? "–"
    : `${median(values).toFixed(digits)} (${Math.min(...values).toFixed(digits)}–${Math.max(...values).toFixed(digits)})`;

/** A Markdown table with its columns padded to their widest cell. */
export function formatTable(header: string[], rows: string[][]) {
  const widths = header.map((cell, column) => Math.max(cell.length, ...rows.map((row) => row[column].length)));
  const format = (cells: string[]) => `| ${cells.map((cell, column) => cell.padEnd(widths[column])).join(" | ")} |`;
  console.log(format(header));
  console.log(format(widths.map((width) => "-".repeat(width))));
  for (const row of rows) console.log(format(row));
}
