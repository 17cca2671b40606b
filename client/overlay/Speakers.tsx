// Who in the voice room speaks: one row per player, below the badge. Names are players' own text and are
// drawn as text only; a long one is cut short, and one written right to left keeps to its own row.
import { Mic } from "../shell/ui/icons";

const ICON_SIZE = 14;

export function Speakers({ names }: { names: readonly string[] }) {
  if (names.length === 0) return null;
  return (
    <ul class="overlay-speakers">
      {names.map((name, index) => (
        <li key={index} class="overlay-speaker">
          <Mic size={ICON_SIZE} />
          <span class="overlay-speaker-name" dir="auto">
            {name}
          </span>
        </li>
      ))}
    </ul>
  );
}
