const { launchBrowser } = require('./harness.js');
(async () => {
  const b = await launchBrowser();
  const p = await (await b.createBrowserContext()).newPage();
  await p.setContent('<textarea id=k></textarea>');
  await p.evaluate(() => {
    window.log = [];
    const k = document.getElementById('k');
    for (const t of ['keydown', 'beforeinput', 'input', 'compositionstart', 'compositionupdate', 'compositionend'])
      k.addEventListener(t, (e) => { log.push([t, e.inputType, e.data, e.key, e.isComposing, k.value]); if (t === 'beforeinput' && e.inputType === 'insertText') e.preventDefault(); });
    k.focus();
  });
  const c = await p.createCDPSession();
  await c.send('Emulation.setTouchEmulationEnabled', { enabled: true });
  await c.send('Input.imeSetComposition', { text: 'C', selectionStart: 1, selectionEnd: 1 });
  await c.send('Input.imeSetComposition', { text: 'CA', selectionStart: 2, selectionEnd: 2 });
  await c.send('Input.insertText', { text: 'CAT' });
  await c.send('Input.insertText', { text: '\n' });
  await c.send('Input.insertText', { text: 'x' });
  console.log((await p.evaluate(() => log)).map((l) => JSON.stringify(l)).join('\n'));
  await b.close();
})();
