// The audio clock: the program's sounds and speech scheduled as Web Audio
// buffers one after another on the context's own clock, and the output
// rested in the silence.
import { page } from './bridge.js';

const LOG_LIMIT = 20000;

// Browsers let a page sound only after a user gesture: the first key.
export function startAudio() {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!page.audio && Context) {
    try {
      page.audio = new Context();
      restAudioLater();
    } catch (err) {
      page.audio = null;
    }
  }
  // A context the browser held back until a gesture; one that rests in
  // the silence wakes with its next sound.
  if (page.audio && page.audio.state === 'suspended' && !page.audioRests) {
    page.audio.resume().catch(() => {});
  }
}

// A running audio output costs the machine even in silence, so the
// context is suspended a second after the last sound ends (as the desktop
// closes its audio device) and resumed for the next one.
const AUDIO_REST_MS = 1000;
let restTimer = null;
function restAudioLater() {
  const ctx = page.audio;
  if (restTimer !== null) clearTimeout(restTimer);
  const soundLeftMs = Math.max(0, (page.soundEnd - ctx.currentTime) * 1000);
  restTimer = setTimeout(() => {
    restTimer = null;
    if (ctx.currentTime < page.soundEnd) {
      restAudioLater();
      return;
    }
    page.audioRests = true;
    ctx.suspend().catch(() => {});
  }, soundLeftMs + AUDIO_REST_MS);
}

function wakeAudio() {
  const ctx = page.audio;
  if (page.audioRests) {
    page.audioRests = false;
    ctx.resume().catch(() => {});
  }
}

export const audioRate = () => (page.audio ? page.audio.sampleRate : 0);

export const playSamples = (samples, startsAtMs, follows, hz, ms, channel) => {
  const ctx = page.audio;
  if (!ctx) return;
  wakeAudio();
  const now = ctx.currentTime;
  let at = now + Math.max(0, (startsAtMs - performance.now()) / 1000);
  // Speech (channel 2) is on the music's timeline; a rest of the music is
  // silence and needs no buffer.
  const music = channel !== 1;
  if (music && follows && page.musicEnd > now) at = page.musicEnd;
  if (page.audioLog.length < LOG_LIMIT) page.audioLog.push({ hz, ms, at, lead: at - now, channel });
  if (music) page.musicEnd = at + samples.length / ctx.sampleRate;
  // A rest in the music is part of it: the silence begins after the tune.
  page.soundEnd = Math.max(page.soundEnd, at + samples.length / ctx.sampleRate);
  restAudioLater();
  if (samples.length === 0 || (channel === 0 && hz <= 0)) return;
  const buffer = ctx.createBuffer(1, samples.length, ctx.sampleRate);
  const data = buffer.getChannelData(0);
  for (let i = 0; i < samples.length; i++) data[i] = samples[i] / 32768;
  const source = ctx.createBufferSource();
  source.buffer = buffer;
  source.connect(ctx.destination);
  source.onended = () => page.sources.delete(source);
  page.sources.add(source);
  source.start(at);
};

export const silenceAudio = () => {
  for (const source of page.sources) {
    try {
      source.stop();
    } catch (err) {
      // already stopped
    }
  }
  page.sources.clear();
  page.musicEnd = 0;
  if (page.audio) {
    page.soundEnd = 0;
    restAudioLater();
  }
};
