// Who in the voice room speaks: one row per player, below the badge. Names are players' own text: drawn as
// every view draws a stranger's name, and a long one is cut short at the row's end.
import { Mic } from "../shell/ui/icons";
import { Name } from "../shell/ui/Name";

const ICON_SIZE = 14;

export function Speakers({ names }: { names: readonly string[] }) {
  if (names.length === 0) return null;
  return (
    <ul class="overlay-speakers">
      {names.map((name, index) => (
        <li key={index} class="overlay-speaker">
          <Mic size={ICON_SIZE} />
          <span class="overlay-speaker-name">
            <Name text={name} />
          </span>
        </li>
      ))}
    </ul>
  );
}
