// A player's own volume on a remote tile: a small button that opens a slider of 0…200 % and a reset.
import { useEffect, useRef, useState } from "preact/hooks";
import { DEFAULT_VOLUME, MAX_VOLUME } from "./audioSettings";
import { TEXTS } from "./texts";
import { Speaker } from "../shell/ui/icons";

export interface PlayerVolumeProps {
  name: string;
  /** Percent, 0…200. */
  volume: number;
  onVolume(value: number): void;
}

export function PlayerVolumeControl({ name, volume, onVolume }: PlayerVolumeProps) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const slider = useRef<HTMLInputElement>(null);
  const label = TEXTS.playerVolume(name);
  useEffect(() => {
    if (open) slider.current?.focus();
  }, [open]);
  const close = () => {
    setOpen(false);
    button.current?.focus();
  };
  return (
    <>
      <button
        ref={button}
        type="button"
        class={volume === DEFAULT_VOLUME ? "participant-volume" : "participant-volume changed"}
        title={`${label} ${TEXTS.percent(volume)}`}
        aria-label={label}
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <Speaker size={14} />
      </button>
      {open && (
        <div
          class="participant-volume-popover"
          role="group"
          aria-label={label}
          onKeyDown={(event) => {
            if (event.key !== "Escape") return;
            event.stopPropagation();
            close();
          }}
          onFocusOut={(event) => {
            const next = event.relatedTarget as Node | null;
            if (!next || !event.currentTarget.parentElement?.contains(next)) setOpen(false);
          }}
        >
          <input
            ref={slider}
            type="range"
            class="volume-slider participant-volume-slider"
            aria-label={label}
            min={0}
            max={MAX_VOLUME}
            step={1}
            value={volume}
            onInput={(event) => onVolume(Number(event.currentTarget.value))}
          />
          <span class="participant-volume-value">{TEXTS.percent(volume)}</span>
          <button
            type="button"
            class="participant-volume-reset"
            disabled={volume === DEFAULT_VOLUME}
            onClick={() => onVolume(DEFAULT_VOLUME)}
          >
            {TEXTS.resetPlayerVolume}
          </button>
        </div>
      )}
    </>
  );
}
