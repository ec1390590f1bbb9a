// The free space the file listings show: what the browser says the page may
// still store (klovixPage.freeBytes), instead of the fixed figures of
// emscripten's own statfs. Linked with --js-library, it replaces that one.
mergeInto(LibraryManager.library, {
  __syscall_statfs64: function (path, size, buf) {
    var blockBytes = 4096;
    var free = klovixPage.freeBytes();
    var freeBlocks = free === null ? 500000 : Math.min(0xFFFFFFFF, Math.floor(free / blockBytes));
    var total = klovixPage.storageQuota();
    var blocks = total === null ? 1000000 : Math.min(0xFFFFFFFF, Math.ceil(total / blockBytes));
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_bsize, 'blockBytes', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_frsize, 'blockBytes', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_blocks, 'blocks', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_bfree, 'freeBlocks', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_bavail, 'freeBlocks', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_files, 'FS.nextInode', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_ffree, '1000000', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_fsid, '42', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_flags, '2', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_namelen, '255', 'i32') }}};
    return 0;
  },
});
