import { expect, test } from "vitest";
import { createStore } from "./store";
import { createDismissal } from "./dismissal";

test("a click closes the context and room menus, and the status menu only from outside it", () => {
  const dismissal = createDismissal(document);
  document.body.innerHTML = `<div class="status-dropdown"><button id="inside"></button></div><p id="outside"></p>`;
  const menus = createStore<{
    statusMenuOpen: boolean;
    contextMenu: { x: number; y: number } | null;
    roomMenuOpen: boolean;
  }>({
    statusMenuOpen: true,
    contextMenu: { x: 1, y: 2 },
    roomMenuOpen: true,
  });
  dismissal.dismissOnClick(() => menus.set({ contextMenu: null }));
  dismissal.dismissOnClick(() => menus.set({ roomMenuOpen: false }));
  dismissal.dismissOnClick(
    () => menus.set({ statusMenuOpen: false }),
    () => document.querySelector(".status-dropdown"),
  );
  document.getElementById("inside")!.click();
  expect(menus.get()).toMatchObject({ statusMenuOpen: true, contextMenu: null, roomMenuOpen: false });
  document.getElementById("outside")!.click();
  expect(menus.get().statusMenuOpen).toBe(false);
  dismissal.dispose();
});

test("a released menu, and every menu after the dismissal ends, stays as it is", () => {
  const dismissal = createDismissal(document);
  document.body.innerHTML = `<p id="outside"></p>`;
  const closed: string[] = [];
  const release = dismissal.dismissOnClick(() => closed.push("released"));
  dismissal.dismissOnClick(() => closed.push("kept"));
  release();
  document.getElementById("outside")!.click();
  expect(closed).toEqual(["kept"]);
  dismissal.dispose();
  document.getElementById("outside")!.click();
  expect(closed).toEqual(["kept"]);
});
