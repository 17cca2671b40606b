// The members feature: the club's other online members in the sidebar, kept current by loads and events.
import type { Feature, FeatureFactory } from "../foundation/features";
import { createStore, type Store } from "../foundation/store";
import { realTimers, type Timers } from "../foundation/timers";
import { MemberList } from "./memberList";
import { MemberSection } from "./MemberSection";

export interface MembersFeature extends Feature {
  slot: "members";
  memberList: MemberList;
  ui: Store<{ sectionExpanded: boolean }>;
}

export const createMembersFeature =
  (options: { timers?: Timers } = {}): FeatureFactory =>
  (ctx) => {
    const memberList = new MemberList({
      loadMembers: (token) => ctx.api.clubs.members(token),
      timers: options.timers ?? realTimers,
      logError: (message, error) => console.error(message, error),
    });
    const follow = () => {
      const { token, guest, vede } = ctx.session.state.get();
      memberList.setSession({ token, guestId: guest?.id ?? null, clubId: vede?.id ?? null });
    };
    const unsubscribe = ctx.session.state.subscribe(follow);
    follow();

    const ui = createStore({ sectionExpanded: true });
    const rooms = ctx.feature("rooms");
    const joinMember = (id: string | number, name: string) => rooms?.joinMemberRoom(id, name);
    const openMenu = (x: number, y: number, memberId: string | number, memberName: string) =>
      rooms?.openMemberMenu(x, y, memberId, memberName);

    return {
      slot: "members",
      memberList,
      ui,
      realtime: {
        onVedeMembersSnapshot: (data) => memberList.handleSnapshot(data),
        onVedeMemberStatus: (data) => memberList.handleMemberStatus(data),
      },
      views: {
        sidebar: () => (
          <MemberSection
            members={memberList.store}
            presence={ctx.shared}
            ui={ui}
            onJoin={joinMember}
            onContextMenu={openMenu}
          />
        ),
      },
      dispose: () => {
        unsubscribe();
        memberList.dispose();
      },
    } satisfies MembersFeature;
  };
