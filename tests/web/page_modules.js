// The page's ES modules for node's tests and benches, which are CommonJS:
// node 18 and 20 cannot require() an ES module, so a test file imports the
// ones it needs in a `before`, as `KlovixZip = await pageModule('zip.js')`.
'use strict';

const path = require('node:path');
const { pathToFileURL } = require('node:url');

const STATIC = path.join(__dirname, '..', '..', 'src', 'present', 'web', 'static');

const pageModule = (file) => import(pathToFileURL(path.join(STATIC, file)).href);

module.exports = { pageModule };
