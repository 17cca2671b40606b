// What a viewer sees of a screen share: read from the page's viewer video.
import type { Page } from "playwright-core";

/** The viewer's video: its width and how many frames it shows over half a second. */
export const picture = (page: Page) =>
  page.evaluate(async () => {
    const video = document.querySelector<HTMLVideoElement>(".screen-share-viewer video");
    if (!video) return { width: 0, newFrames: 0 };
    const before = video.getVideoPlaybackQuality().totalVideoFrames;
    await new Promise((resolve) => setTimeout(resolve, 500));
    return { width: video.videoWidth, newFrames: video.getVideoPlaybackQuality().totalVideoFrames - before };
  });

/** The viewer shows a picture that plays. */
export const showsPicture = async (page: Page) => {
  const { width, newFrames } = await picture(page);
  return width > 0 && newFrames > 0;
};
