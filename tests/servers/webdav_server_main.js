// npm's webdav-server as a process of its own, for the tests' servers:
// the classes' folder at /klovix/, the site at /, on 127.0.0.1.
// Usage: node webdav_server_main.js --port N --classes DIR --site DIR
//        [--logins '{"user":"password"}']
'use strict';

const path = require('node:path');
const { parseArgs } = require('node:util');

const { v2: webdav } = require(path.resolve(__dirname, '../web/node_modules/webdav-server'));

const { values } = parseArgs({
  options: {
    port: { type: 'string' },
    classes: { type: 'string' },
    site: { type: 'string' },
    logins: { type: 'string' },
  },
});

const options = { port: Number(values.port), hostname: '127.0.0.1',
  rootFileSystem: new webdav.PhysicalFileSystem(values.site) };
if (values.logins) {
  const users = new webdav.SimpleUserManager();
  const rights = new webdav.SimplePathPrivilegeManager();
  for (const [name, password] of Object.entries(JSON.parse(values.logins))) {
    rights.setRights(users.addUser(name, password, false), '/', ['all']);
  }
  options.httpAuthentication = new webdav.HTTPBasicAuthentication(users, 'KLOVIX classes');
  options.privilegeManager = rights;
  options.requireAuthentification = true;
}

const server = new webdav.WebDAVServer(options);
server.setFileSystem('/klovix', new webdav.PhysicalFileSystem(values.classes), (done) => {
  if (!done) {
    process.stderr.write('webdav-server: the classes folder could not be mounted\n');
    process.exit(1);
  }
  server.start(() => process.stdout.write(`listening on ${values.port}\n`));
});
process.on('SIGTERM', () => server.stop(() => process.exit(0)));
