#pragma once
// Placeholder: the ncursesw backend is being written.
