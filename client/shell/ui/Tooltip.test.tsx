import { render } from "preact";
import { act } from "preact/test-utils";
import { expect, test, vi } from "vitest";
import { quietFakeTimersEachTest } from "../../foundation/testing";
import { FloatingTooltip } from "./Tooltip";

quietFakeTimersEachTest();

function mount() {
  const root = document.createElement("div");
  document.body.appendChild(root);
  act(() =>
    render(
      <FloatingTooltip text="Выйти из комнаты">
        <button />
      </FloatingTooltip>,
      root,
    ),
  );
  const anchor = root.querySelector(".floating-tooltip-anchor")!;
  const pointer = (type: "mouseenter" | "mouseleave", x = 0, y = 0) =>
    act(() => void anchor.dispatchEvent(new MouseEvent(type, { clientX: x, clientY: y })));
  const box = () => root.querySelector<HTMLElement>(".floating-tooltip");
  const wait = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
  return { root, pointer, box, wait };
}

test("shows 500 ms after the pointer entered, 12 px right of and 16 px below the entry point, until it leaves", async () => {
  const { pointer, box, wait } = mount();
  await pointer("mouseenter", 100, 40);
  await wait(499);
  expect(box()).toBeNull();
  await wait(1);
  expect(box()?.textContent).toBe("Выйти из комнаты");
  expect([box()!.style.left, box()!.style.top]).toEqual(["112px", "56px"]);
  await pointer("mouseleave");
  expect(box()).toBeNull();
});

test("a pointer that leaves within the delay shows nothing, and entering again starts the delay anew", async () => {
  const { pointer, box, wait } = mount();
  await pointer("mouseenter", 10, 10);
  await wait(300);
  await pointer("mouseleave");
  await pointer("mouseenter", 50, 20);
  await wait(300);
  expect(box()).toBeNull();
  await wait(200);
  expect([box()!.style.left, box()!.style.top]).toEqual(["62px", "36px"]);
});

test("an element that goes away during the delay leaves no timer behind", async () => {
  const { root, pointer, wait } = mount();
  await pointer("mouseenter", 10, 10);
  expect(vi.getTimerCount()).toBe(1);
  act(() => render(null, root));
  expect(vi.getTimerCount()).toBe(0);
  await wait(500);
  expect(root.innerHTML).toBe("");
});
