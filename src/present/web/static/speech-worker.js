// The speech engine's own thread in the web edition: a module worker that
// runs the engine and answers each text with its samples, so the page and
// the program never wait for a synthesis. The page hands it the engine's
// script and voice data, which it keeps for offline use.
//
// Messages in:  {type: 'open', engine: URL of the engine's module,
//                files: [[path under espeak-ng-data, ArrayBuffer]], voice, rate}
//               {type: 'say', id, text}  (UTF-8 SSML markup)
// Messages out: {type: 'opened', problem}  (empty problem when it speaks)
//               {type: 'said', id, rate, samples: Int16Array}
'use strict';

// Where the engine looks for its data.
const DATA = '/usr/share/espeak-ng-data';

let voice = null;
let sampleRate = 0;

function writeFile(fs, path, bytes) {
  const parts = path.split('/');
  let dir = DATA;
  for (const part of parts.slice(0, -1)) {
    dir += `/${part}`;
    try {
      fs.mkdir(dir);
    } catch (err) {
      // already there
    }
  }
  fs.writeFile(`${DATA}/${path}`, new Uint8Array(bytes));
}

async function open(message) {
  const { default: createEngine } = await import(message.engine);
  // The engine's bundle of every voice is never fetched: the page gives the
  // files of the one voice in use.
  const engine = await createEngine({
    getPreloadedPackage: () => new ArrayBuffer(0),
    print: () => {},
    printErr: () => {},
  });
  try {
    engine.FS.mkdirTree(DATA);
  } catch (err) {
    // already there
  }
  for (const [path, bytes] of message.files) writeFile(engine.FS, path, bytes);
  voice = new engine.eSpeakNGWorker();
  sampleRate = voice.samplerate;
  if (!(sampleRate > 0)) throw new Error('the voice data of the speech engine is missing');
  if (voice.set_voice(message.voice) !== 0) {
    throw new Error(`the speech engine has no voice ${message.voice}`);
  }
  voice.set_rate(message.rate);
}

function say(message) {
  const blocks = [];
  let count = 0;
  voice.synthesize(message.text, (samples) => {
    if (samples && samples.length) {
      blocks.push(samples);
      count += samples.length;
    }
    return false;
  });
  const samples = new Int16Array(count);
  let at = 0;
  for (const block of blocks) {
    samples.set(block, at);
    at += block.length;
  }
  self.postMessage({ type: 'said', id: message.id, rate: sampleRate, samples }, [samples.buffer]);
}

self.onmessage = async (event) => {
  const message = event.data;
  if (message.type === 'open') {
    try {
      await open(message);
      self.postMessage({ type: 'opened', problem: '' });
    } catch (err) {
      voice = null;
      self.postMessage({ type: 'opened', problem: err.message || String(err) });
    }
  } else if (message.type === 'say') {
    if (!voice) {
      self.postMessage({ type: 'said', id: message.id, rate: 0, samples: new Int16Array(0) });
      return;
    }
    say(message);
  }
};
