// The page's one bridge to the program. klovix.js, emscripten's glue, is a
// classic script: the EM_JS code of src/present/web/*.cpp and of the teacher
// view calls `klovixPage`, `klovixSpeech` and `KlovixTeacherClass` as
// globals, and the glue takes its settings from the global `Module`, which
// it then fills with the runtime (HEAPU8, ccall). expose() sets those four
// globals, and nothing else on the page sets a global; the page's modules
// import `page` and `Module` from here.

// What the page's parts share with the program and with the tests (which
// read it as window.klovixPage): the program's entry points, put in by
// page-start.js, and the state below.
export const page = {
  events: [],
  waiter: null,
  waits: 0, // how often the program has waited, for the tests
  audio: null,
  musicEnd: 0,
  soundEnd: 0, // on the audio clock: when the last sound scheduled ends
  audioRests: false, // suspended in the silence, not by the browser
  sources: new Set(),
  // What was played, for the tests: {hz, ms, at (audio clock), lead (how
  // far ahead of the audio clock it was scheduled), channel}.
  audioLog: [],
  printCount: 0,
  lastPrintout: null,
  fs: null,
  classPath: '',
  saveFailed: false,
  hasEnded: false,
  inTeacherView: false,
};

// emscripten's settings. The glue keeps this very object as its Module, so
// the runtime's HEAPU8 and ccall appear on it once klovix.js has run.
export const Module = {
  printErr: function (text) { console.warn(text); },
  onAbort: function (what) {
    page.ended('KLOVIX stopped because of an internal error. Reload the page.');
  },
};

// Called once, before klovix.js runs (index.html loads it after the page's
// modules). The teacher view's answer goes in a plain object of its own, not
// the module's namespace, so that a test can put another one in for a while.
export function expose(speech, answered) {
  Object.assign(globalThis, {
    klovixPage: page,
    klovixSpeech: speech,
    KlovixTeacherClass: { answered },
    Module,
  });
}
