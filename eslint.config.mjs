// ESLint's recommended rules for the project's JavaScript, and the few
// points of layout that every file already keeps (scripts/check-js.sh runs
// it). The modules come from the tests' own lockfile in tests/web. An ES
// module, since the layout rules' plugin is one, and Debian's node 18 cannot
// require() one.
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const need = createRequire(new URL('./tests/web/package.json', import.meta.url));
const load = async (name) => (await import(pathToFileURL(need.resolve(name)).href)).default;
const js = await load('@eslint/js');
const globals = await load('globals');
const stylistic = await load('@stylistic/eslint-plugin');

// Layout the code follows throughout. Indentation is left out: continuation
// lines line up with their opening bracket, which neither Prettier nor an
// indent rule keeps without rewriting nearly every file.
const layout = {
  '@stylistic/semi': ['error', 'always'],
  '@stylistic/quotes': ['error', 'single', { avoidEscape: true, allowTemplateLiterals: true }],
  '@stylistic/no-tabs': 'error',
  '@stylistic/no-trailing-spaces': 'error',
  '@stylistic/eol-last': 'error',
  '@stylistic/no-multiple-empty-lines': ['error', { max: 2, maxEOF: 0 }],
  // The C++ keeps to 100 columns; the JavaScript mostly does, and never
  // passes 120.
  '@stylistic/max-len': ['error', { code: 120, ignoreUrls: true, ignoreStrings: true,
                                    ignoreTemplateLiterals: true, ignoreRegExpLiterals: true }],
  '@stylistic/brace-style': ['error', '1tbs', { allowSingleLine: true }],
  '@stylistic/keyword-spacing': 'error',
  '@stylistic/space-before-blocks': 'error',
  '@stylistic/comma-spacing': 'error',
  '@stylistic/arrow-spacing': 'error',
  '@stylistic/space-infix-ops': 'error',
  '@stylistic/space-unary-ops': 'error',
  '@stylistic/space-in-parens': ['error', 'never'],
  '@stylistic/object-curly-spacing': ['error', 'always'],
  '@stylistic/array-bracket-spacing': ['error', 'never'],
  '@stylistic/block-spacing': 'error',
  '@stylistic/key-spacing': 'error',
  '@stylistic/semi-spacing': 'error',
  '@stylistic/no-multi-spaces': 'error',
  '@stylistic/function-call-spacing': 'error',
  '@stylistic/comma-dangle': ['error', 'always-multiline'],
  '@stylistic/padded-blocks': ['error', 'never'],
  '@stylistic/no-extra-semi': 'error',
  '@stylistic/new-parens': 'error',
  '@stylistic/dot-location': ['error', 'property'],
};

// Unused arguments that are named stay: a handler's signature says what it
// is given.
const unused = ['error', { args: 'none', caughtErrors: 'none',
                           destructuredArrayIgnorePattern: '^_', ignoreRestSiblings: true }];

export default [
  { ignores: ['**/node_modules/**', 'build*/**'] },
  js.configs.recommended,
  {
    plugins: { '@stylistic': stylistic },
    rules: {
      ...layout,
      'no-unused-vars': unused,
      // The code refuses control characters in names and texts on purpose,
      // by regular expressions that name them.
      'no-control-regex': 'off',
    },
  },
  {
    // The page's own files: ES modules run by the browser, which reach each
    // other by imports alone (the speech worker and the service worker run
    // in their workers).
    files: ['src/present/web/static/**/*.js'],
    languageOptions: {
      sourceType: 'module',
      globals: { ...globals.browser, ...globals.worker, ...globals.serviceworker },
    },
  },
  {
    // Tests, benches and their servers, run by node.
    files: ['tests/**/*.js', 'bench/**/*.js'],
    // The functions they hand to page.evaluate run in the page.
    languageOptions: { sourceType: 'commonjs', globals: { ...globals.node, ...globals.browser } },
  },
  {
    files: ['eslint.config.mjs'],
    languageOptions: { globals: globals.node },
  },
];
