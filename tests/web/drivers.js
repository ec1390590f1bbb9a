// Two ways to drive the same keys through KLOVIX and read its screen: the
// web edition in a Chromium page, and the desktop edition in tmux. A
// session script written against `waitFor`, `press`, `type` and `rows` runs
// on either, so their files can be compared.
'use strict';

const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `rows()` until `test(rows)` holds; throws with the screen otherwise.
async function waitUntil(rows, test, what, timeoutMs) {
  const until = Date.now() + timeoutMs;
  let last = [];
  for (;;) {
    last = await rows();
    if (test(last)) return last;
    if (Date.now() > until) {
      throw new Error(`timed out waiting for ${what}; the screen:\n${last.join('\n')}`);
    }
    await sleep(50);
  }
}

function hasText(text) {
  return (rows) => rows.some((row) => row.includes(text));
}

class WebDriver {
  constructor(page) {
    this.page = page;
  }
  rows() {
    return this.page.evaluate(() => window.klovixPage.screenRows());
  }
  waitFor(text, timeoutMs = 15000) {
    return waitUntil(() => this.rows(), hasText(text), `"${text}"`, timeoutMs);
  }
  waitUntil(test, what, timeoutMs = 15000) {
    return waitUntil(() => this.rows(), test, what, timeoutMs);
  }
  press(key) {
    return this.page.keyboard.press(key);
  }
  async type(text) {
    await this.page.keyboard.type(text);
  }
}

const TMUX_KEYS = { Enter: 'Enter', Escape: 'Escape', Backspace: 'BSpace' };

class TmuxDriver {
  // Starts `binary` in a new tmux session of 80x25 in `dir`, its sound as
  // KLOVIX_SOUND `sound` says.
  constructor(binary, dir, { sound = 'none' } = {}) {
    this.dir = dir;
    this.name = `klovix-web-${process.pid}-${Date.now()}`;
    this.socket = path.join(dir, '.tmux');
    this.tmux(['new-session', '-d', '-s', this.name, '-x', '80', '-y', '25',
               `cd ${JSON.stringify(dir)} && KLOVIX_DISPLAY=terminal KLOVIX_TIME_SCALE=0 ` +
               `KLOVIX_SOUND=${sound} TERM=xterm-256color exec ${JSON.stringify(binary)}`]);
  }
  static available() {
    return spawnSync('tmux', ['-V']).status === 0;
  }
  tmux(args) {
    return execFileSync('tmux', ['-S', this.socket, ...args],
                        { encoding: 'latin1', stdio: ['ignore', 'pipe', 'pipe'] });
  }
  // The rows as they read at 80 columns and, for the 40-column screen that
  // the terminal shows in every other column, squeezed to 40.
  async rows() {
    // capture-pane leaves out the blanks at the ends of the rows.
    const wide = this.tmux(['capture-pane', '-p', '-t', this.name]).split('\n').slice(0, 25)
      .map((row) => row.padEnd(80));
    const squeezed = wide.map((row) => [...row.padEnd(80)].filter((_, i) => i % 2 === 0).join(''));
    return wide.concat(squeezed);
  }
  waitFor(text, timeoutMs = 15000) {
    return waitUntil(() => this.rows(), hasText(text), `"${text}"`, timeoutMs);
  }
  waitUntil(test, what, timeoutMs = 15000) {
    return waitUntil(() => this.rows(), test, what, timeoutMs);
  }
  async press(key) {
    this.tmux(['send-keys', '-t', this.name, TMUX_KEYS[key] || key]);
  }
  async type(text) {
    this.tmux(['send-keys', '-t', this.name, '-l', text]);
  }
  // Resolves once the program has ended: its session ends with it.
  async waitForExit(timeoutMs = 15000) {
    const until = Date.now() + timeoutMs;
    while (spawnSync('tmux', ['-S', this.socket, 'has-session', '-t', this.name]).status === 0) {
      if (Date.now() > until) throw new Error('timed out waiting for the program to end');
      await sleep(50);
    }
  }
  close() {
    try {
      this.tmux(['kill-server']);
    } catch {
      // already gone
    }
  }
}

function tempDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'klovix-desktop-'));
}

module.exports = { WebDriver, TmuxDriver, tempDir, sleep };
