// What the readers let through, drawn by the views that show it: posts on the board, members in the sidebar.
// Arbitrary input must never make a view throw, and what a card or a row shows is the record's text, as a
// stranger's text is shown.
import fc from "fast-check";
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, describe, expect, test } from "vitest";
import type { Reply } from "../foundation/api/http";
import { nearlyRecord, outsideInput, outsideValue, plausible, RECORD_MEMBERS } from "../foundation/api/outsideValues";
import { REALTIME_EVENTS } from "../foundation/api/realtimeEvents";
import { readPosts } from "../foundation/api/wire";
import { displayText } from "../foundation/displayText";
import { createStore } from "../foundation/store";
import { realTimers } from "../foundation/timers";
import { initialBoardState } from "./board";
import type { BoardActions } from "./boardActions";
import { filterPosts, gameSuggestions } from "./boardFilter";
import { BoardPostCard } from "./BoardPostCard";
import { MemberList } from "./memberList";
import { MemberSection } from "./MemberSection";

const RUNS = { numRuns: 150 };
/** Posts that mostly pass the reader's first checks, with anything in the members the cards show. */
const post = fc.oneof(
  nearlyRecord(
    { id: plausible.id, guest_id: plausible.id, game: plausible.text, team_size: plausible.count },
    RECORD_MEMBERS.post,
  ),
  outsideValue,
);
const member = fc.oneof(nearlyRecord({ id: plausible.id }, RECORD_MEMBERS.member), outsideInput(RECORD_MEMBERS.member));

/** Every action a card may call, doing nothing. */
const idle = new Proxy({}, { get: () => () => undefined }) as BoardActions;

/** The load answered, the list published and drawn. */
const settled = () => new Promise((done) => setTimeout(done, 0));

const root = document.createElement("div");
document.body.appendChild(root);
afterEach(() => render(null, root));

describe("posts on the board", () => {
  test("any post list the server sends is drawn card by card, each showing its game and author", () => {
    fc.assert(
      fc.property(fc.array(post, { maxLength: 6 }), fc.string(), (items, typed) => {
        const posts = readPosts(items);
        const state = { ...initialBoardState(), lfgPosts: posts, lfgScope: "all" as const };
        render(
          <div>
            {posts.map((post) => (
              <BoardPostCard
                key={post.id}
                post={post}
                actions={idle}
                state={state}
                ownGuestId={7}
                listedRoomNames={new Set()}
              />
            ))}
          </div>,
          root,
        );
        const cards = [...root.querySelectorAll(".lfg-card")];
        expect(cards).toHaveLength(posts.length);
        cards.forEach((card, index) => {
          expect(card.querySelector(".lfg-card-game")!.textContent).toBe(displayText(posts[index].game));
          expect(card.querySelector(".lfg-card-author")!.textContent).toBe(displayText(posts[index].nickname));
        });
        // The filter field's suggestions and the filter itself read the same posts.
        expect(() => gameSuggestions(typed, posts)).not.toThrow();
        expect(filterPosts(posts, typed).length).toBeLessThanOrEqual(posts.length);
      }),
      RUNS,
    );
  });
});

describe("members in the sidebar", () => {
  const answer = (data: unknown): Reply => ({
    kind: "answer",
    ok: true,
    status: 200,
    data: { members: data },
  });

  test("any member list, snapshot and member event is drawn row by row, each showing the member's name", async () => {
    await fc.assert(
      fc.asyncProperty(
        fc.oneof(fc.array(member, { maxLength: 6 }), outsideValue),
        fc.array(
          fc.oneof(
            nearlyRecord({ guestId: plausible.id, isOnline: fc.boolean() }, RECORD_MEMBERS.memberStatus),
            outsideValue,
          ),
          { maxLength: 4 },
        ),
        fc.oneof(fc.record({ members: fc.array(member, { maxLength: 4 }) }), outsideValue),
        async (members, changes, snapshot) => {
          const list = new MemberList({
            loadMembers: async () => answer(members),
            timers: realTimers,
            logError: () => undefined,
          });
          list.setSession({ token: "tok", guestId: 7, clubId: 1 });
          const ui = createStore({ sectionExpanded: true });
          const presence = createStore({ channelLost: false });
          // A section of its own for each run: a view keeps the store it first subscribed to.
          render(null, root);
          await act(async () => {
            render(
              <MemberSection
                members={list.store}
                presence={presence}
                ui={ui}
                onJoin={() => undefined}
                onContextMenu={() => undefined}
              />,
              root,
            );
            await settled();
          });
          const expectRows = async (step: () => void) => {
            await act(async () => {
              step();
              await settled();
            });
            const names = [...root.querySelectorAll(".member-name")].map((name) => name.textContent);
            expect(names).toEqual(list.members.map((member) => displayText(member.username)));
          };
          await expectRows(() => undefined);
          await expectRows(() => {
            for (const change of changes) {
              const read = REALTIME_EVENTS.onVedeMemberStatus.read(change);
              if (read) list.handleMemberStatus(read);
            }
          });
          await expectRows(() => {
            const read = REALTIME_EVENTS.onVedeMembersSnapshot.read(snapshot);
            if (read) list.handleSnapshot(read);
          });
          list.dispose();
        },
      ),
      RUNS,
    );
  });
});
