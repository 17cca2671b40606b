import { act } from "preact/test-utils";
import { useState } from "preact/hooks";
import { describe, expect, test, vi } from "vitest";
import { focusedText, openFromTrigger, pressKey, unmountEachTest } from "./testing";
import { isContextMenuKey, useMenuKeys } from "./menu";

function Items({ onClose, chosen, checked }: { onClose(): void; chosen(item: string): void; checked?: string }) {
  const menu = useMenuKeys(onClose);
  return (
    <div role="menu" ref={menu.ref} onKeyDown={menu.onKeyDown}>
      {["один", "два", "три"].map((item) => (
        <button
          key={item}
          role="menuitemradio"
          aria-checked={item === checked}
          onClick={menu.choose(() => chosen(item))}
        >
          {item}
        </button>
      ))}
    </div>
  );
}

function Page({ chosen = () => undefined, checked }: { chosen?: (item: string) => void; checked?: string }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(!open)}>меню</button>
      <input placeholder="поле" />
      {open && <Items onClose={() => setOpen(false)} chosen={chosen} checked={checked} />}
    </>
  );
}

const mount = (props: Parameters<typeof Page>[0] = {}) => openFromTrigger(<Page {...props} />);
unmountEachTest();

describe("menu keys", () => {
  test.each([
    ["the first item when none is current", undefined, "один"],
    ["the current item", "два", "два"],
  ])("opening puts the focus on %s", (_title, checked, expected) => {
    mount({ checked });
    expect(focusedText()).toBe(expected);
  });

  test.each([
    ["ArrowDown", "два"],
    ["ArrowUp", "три"],
    ["End", "три"],
    ["Home", "один"],
  ])("%s from the first item goes to %s", (name, expected) => {
    mount();
    expect(pressKey(name).defaultPrevented).toBe(true);
    expect(focusedText()).toBe(expected);
  });

  test("ArrowDown on the last item goes round to the first", () => {
    mount();
    pressKey("End");
    pressKey("ArrowDown");
    expect(focusedText()).toBe("один");
  });

  test("Escape closes the menu, is kept from the page, and gives the focus back to the trigger", () => {
    const { root, trigger } = mount();
    const onPage = vi.fn();
    document.addEventListener("keydown", onPage);
    pressKey("Escape");
    document.removeEventListener("keydown", onPage);
    expect(root.querySelector("[role=menu]")).toBeNull();
    expect(onPage).not.toHaveBeenCalled();
    expect(document.activeElement).toBe(trigger);
  });

  test("Tab closes the menu from the trigger, so that the browser goes on from there", () => {
    const { root, trigger } = mount();
    expect(pressKey("Tab").defaultPrevented).toBe(false);
    expect(root.querySelector("[role=menu]")).toBeNull();
    expect(document.activeElement).toBe(trigger);
  });

  test("choosing an item gives the focus back before its action runs", () => {
    let focusedWhenChosen: Element | null = null;
    const { root, trigger } = mount({ chosen: () => (focusedWhenChosen = document.activeElement) });
    act(() => root.querySelectorAll<HTMLElement>("[role=menuitemradio]")[1].click());
    expect(focusedWhenChosen).toBe(trigger);
    expect(root.querySelector("[role=menu]")).toBeNull();
  });

  test("a menu closed by a click elsewhere leaves the focus where that click put it", () => {
    const { root, trigger } = mount();
    const field = root.querySelector("input")!;
    field.focus();
    act(() => trigger.click());
    expect(root.querySelector("[role=menu]")).toBeNull();
    expect(document.activeElement).toBe(field);
  });
});

test.each([
  [{ key: "ContextMenu" }, true],
  [{ key: "F10", shiftKey: true }, true],
  [{ key: "F10" }, false],
  [{ key: "Enter", shiftKey: true }, false],
])("the context-menu key %o: %s", (init, expected) => {
  expect(isContextMenuKey(new KeyboardEvent("keydown", init))).toBe(expected);
});
