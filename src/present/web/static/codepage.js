// The program's code page (437) for the page: a store name's bytes as the
// Unicode string the page's file system, its archives and the class folder
// use for them, and back. ASCII below 127 stays as it is; 127-255 are the
// code page's characters (127 is the house, as the store's names on disk
// in the web edition spell it).

  // The characters of the code page's bytes 127-255, in byte order.
  const HIGH = '⌂ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ' +
    'áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
    '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
    'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
  const HIGH_BYTE = new Map([...HIGH].map((c, i) => [c, 127 + i]));

  // Code-page bytes (a Uint8Array or an array) as the Unicode string the page
  // and the server use for them.
  function toUnicode(bytes) {
    let out = '';
    for (const b of bytes) out += b < 127 ? String.fromCharCode(b) : HIGH[b - 127];
    return out;
  }

  // The code-page bytes of `text`, or null when a character has none.
  function fromUnicode(text) {
    const out = [];
    for (const c of String(text)) {
      const code = c.codePointAt(0);
      const byte = code < 127 ? code : HIGH_BYTE.get(c);
      if (byte === undefined) return null;
      out.push(byte);
    }
    return Uint8Array.from(out);
  }

export { toUnicode, fromUnicode };
