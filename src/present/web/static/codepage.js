// The program's code page (437) for the page: a store name's bytes as the
// Unicode string the page's file system and the class folder use for them,
// and back. ASCII stays as it is; 0x80-0xFF are the code page's characters.
(function (root) {
  'use strict';

  // The upper half of the code page, 0x80-0xFF, as Unicode.
  const UPPER_HALF = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ' +
    'áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
    '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
    'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
  const UPPER_INDEX = new Map([...UPPER_HALF].map((c, i) => [c, 0x80 + i]));

  // Code-page bytes (a Uint8Array or an array) as the Unicode string the page
  // and the server use for them.
  function toUnicode(bytes) {
    let out = '';
    for (const b of bytes) out += b < 0x80 ? String.fromCharCode(b) : UPPER_HALF[b - 0x80];
    return out;
  }

  // The code-page bytes of `text`, or null when a character has none.
  function fromUnicode(text) {
    const out = [];
    for (const c of String(text)) {
      const code = c.codePointAt(0);
      if (code < 0x80) out.push(code);
      else if (UPPER_INDEX.has(c)) out.push(UPPER_INDEX.get(c));
      else return null;
    }
    return Uint8Array.from(out);
  }

  const KlovixCodepage = { toUnicode, fromUnicode };
  if (typeof module !== 'undefined' && module.exports) module.exports = KlovixCodepage;
  else root.KlovixCodepage = KlovixCodepage;
})(typeof self !== 'undefined' ? self : globalThis);
