import { act } from "preact/test-utils";
import { useState } from "preact/hooks";
import { describe, expect, test, vi } from "vitest";
import { focusedText, openFromTrigger, pressKey, unmountEachTest } from "./testing";
import { Modal } from "./Modal";

/** An opener button and a dialog with two buttons that the opener shows; `keys` as the dialog's prop. */
function Page({ onClose, keys, second = false }: { onClose?: () => void; keys?: boolean; second?: boolean }) {
  const [open, setOpen] = useState(false);
  const close = () => {
    onClose?.();
    setOpen(false);
  };
  return (
    <>
      <button onClick={() => setOpen(true)}>открыть</button>
      <button>фон</button>
      {open && (
        <Modal title="Заголовок" onClose={close} keys={keys}>
          <button>первая</button>
          <button disabled>выключена</button>
          <button>последняя</button>
          {second && (
            <Modal title="Второй" onClose={() => undefined}>
              <button>внутри второго</button>
            </Modal>
          )}
        </Modal>
      )}
    </>
  );
}

const mount = (props: Parameters<typeof Page>[0] = {}) => openFromTrigger(<Page {...props} />);
unmountEachTest();

describe("the dialog frame", () => {
  test("is a modal dialog labelled by its title, with the focus on its first stop", () => {
    const { root } = mount();
    const dialog = root.querySelector(".modal")!;
    expect(dialog.getAttribute("role")).toBe("dialog");
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(document.getElementById(dialog.getAttribute("aria-labelledby")!)?.textContent).toBe("Заголовок");
    expect(root.querySelector(".modal-overlay > .modal > h2.modal-title")).not.toBeNull();
    expect(focusedText()).toBe("первая");
  });

  test.each([
    ["Tab on the last stop goes to the first", "последняя", {}, "первая"],
    ["Shift+Tab on the first stop goes to the last, past a disabled one", "первая", { shiftKey: true }, "последняя"],
  ])("%s", (_title, from, init, to) => {
    const { root } = mount();
    [...root.querySelectorAll<HTMLElement>(".modal button")].find((b) => b.textContent === from)!.focus();
    const event = pressKey("Tab", init);
    expect(event.defaultPrevented).toBe(true);
    expect(focusedText()).toBe(to);
  });

  test("Tab between stops is left to the browser", () => {
    mount();
    expect(pressKey("Tab").defaultPrevented).toBe(false);
  });

  test("focus that lands behind the dialog is brought back in", () => {
    const { root } = mount();
    act(() => [...root.querySelectorAll<HTMLElement>("button")].find((b) => b.textContent === "фон")!.focus());
    expect(focusedText()).toBe("первая");
  });

  test("Escape closes it and the focus goes back to the opener", () => {
    const onClose = vi.fn();
    const { trigger } = mount({ onClose });
    expect(pressKey("Escape").defaultPrevented).toBe(true);
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(document.activeElement).toBe(trigger);
  });

  test("while its keys belong to something inside, Escape and Tab do nothing", () => {
    const onClose = vi.fn();
    const { root } = mount({ onClose, keys: false });
    expect(pressKey("Escape").defaultPrevented).toBe(false);
    [...root.querySelectorAll<HTMLElement>(".modal button")].pop()!.focus();
    expect(pressKey("Tab").defaultPrevented).toBe(false);
    expect(onClose).not.toHaveBeenCalled();
  });

  test("a click on the backdrop closes it; a press begun on the card and let go over the backdrop does not", () => {
    const onClose = vi.fn();
    const { root } = mount({ onClose });
    const overlay = root.querySelector<HTMLElement>(".modal-overlay")!;
    act(() => void root.querySelector(".modal")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    act(() => overlay.click());
    expect(onClose).not.toHaveBeenCalled();
    act(() => root.querySelector<HTMLElement>(".modal button")!.click());
    expect(onClose).not.toHaveBeenCalled();
    act(() => overlay.click());
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  test("with a dialog over it, only the top one answers Escape", () => {
    const onClose = vi.fn();
    mount({ onClose, second: true });
    expect(focusedText()).toBe("внутри второго");
    pressKey("Escape");
    expect(onClose).not.toHaveBeenCalled();
  });
});
