// The voice connection's fakes, in one import: the LiveKit room's and the audio graph's.
export * from "./fakeAudio";
export * from "./fakeRoom";
