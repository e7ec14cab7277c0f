// Streaming one object into a backup or out of a restore through a named pipe in
// /tmp: the pipe operations of the client handle with the ".rdy" marker handshake,
// the object backup and restore on the backup server, and the pipe modes of okuc.
#pragma once
#include <cstdint>

#include "client/handle.h"

struct plist;

// What the front end asks of an object backup. Texts stay the caller's.
struct okuc_obj_param {
  const char *tree_name;       // second part of the full name; "default" when null
  const char *obj_path;        // its last component names the pipe and the savepack
  const char *pool_name;       // PLNAME of a new backup
  const char *dk_name;         // DKNAME of a new backup
  int ret_time;                // RET_TIME of a new backup; not 0
  const char *ret_time_unit;   // RET_TIME_UNIT of a new backup
  int new_tape;                // NEW_TAPE of a new backup
  const char *comment;         // COMMENT of a new backup; none when null
  const char *pref_file;       // "-pref" of the pipe-mode commands; none when null
  int keep_alive;              // not 0: KEEP_ALIVE "1"
  int compress;                // 0: the object is marked "NO_COMPRESS"
  int do_email;                // not 0: DO_EMAIL "1"
};

// Unless said otherwise: -1 for success, 0 for failure with the code in the handle.

// ---- pipe operations ----
// A copy of name (null clears it) becomes the handle's pipe; 0 for a bad handle.
int okuc_set_fifoname(okuc_handle *h, const char *name);
const char *okuc_get_fifoname(okuc_handle *h);
// Makes the pipe (mode 0600), or accepts a pipe of that name that is a FIFO of this
// user; anything else there is left alone and refused (16). Without a pipe name the
// default "<application directory>/fifo.<session number>" is made and kept.
int okuc_create_fifo(okuc_handle *h);
// The handshake, then the open: mode 1 waits for the reader's marker, removes it and
// opens for writing; mode 0 creates the marker and opens for reading once the writer
// has removed it. Waits check the handle's job each second (its failure ends the
// wait with its code, "locked" excepted); without a job they give up after
// OKUC_FIFO_WAIT_SECONDS. Only a FIFO of this user is opened, never through a link.
int okuc_open_fifo(okuc_handle *h, int mode);
// One read() or write() on the pipe: the byte count, -1 (17 when it is not open).
int okuc_read_fifo(okuc_handle *h, char *buffer, int length);
int okuc_write_fifo(okuc_handle *h, const char *buffer, int length);
// Closes the pipe and removes its file when force is not 0 or the pipe was opened
// for reading; a writing end without force fails with 19 and keeps the file.
int okuc_remove_fifo(okuc_handle *h, int force);
int okuc_close_fifo(okuc_handle *h);

// How long a wait of the handshake without a job to check lasts at most.
constexpr int OKUC_FIFO_WAIT_SECONDS = 600;
// Data moves through the pipe in pieces of at most this many bytes.
constexpr int OKUC_FIFO_PIECE = 4096;

// ---- object backup ----
// Creates the pipe and a temporary savepack naming the object, starts a new backup
// (*backup_id 0; id and port handed back and kept as the handle's job) or adds the
// savepack to the running backup *backup_id, then waits at the writing end for the
// job's pipe-mode okuc. The backup id, or 0 with the pipe and the temporary savepack
// removed. A base name of other characters than letters, digits, ".", "_" and "-"
// (or "." or ".."), or a preference path of others than these and "/", is refused
// before anything is sent: both are pasted into the command lines the job runs.
std::uint32_t okuc_start_bkp_obj(okuc_handle *h, const okuc_obj_param *param, std::uint32_t *backup_id,
                                 std::uint32_t *port, std::uint32_t *savepack_id);
// Writes the whole buffer in pieces: size, or -1 (a closed reader gives EPIPE).
int okuc_write_obj(okuc_handle *h, const char *buffer, int size);
// Closes the pipe (the reader removes it) and removes the temporary savepack; -1
// whatever the removal gave, 0 for a bad handle.
int okuc_end_bkp_obj(okuc_handle *h, std::uint32_t savepack_id);
// Stops the keep-alive of a running backup and returns once it has ended.
int okuc_kill_bkp_obj(okuc_handle *h, std::uint32_t backup_id, std::uint32_t port);
// Removes a temporary savepack the server still lists (one it does not is success).
int remove_savepack(okuc_handle *h, std::uint32_t savepack_id);
// The part of path after its last "/" (path itself without one); null for null.
const char *okuc_get_file_name(const char *path);
std::uint32_t okuc_get_objbksid(okuc_handle *h);
std::uint32_t okuc_get_objport(okuc_handle *h);

// ---- object restore ----
// Creates the pipe, starts the restore of the object on "OKURST", answers the job's
// drive questions with drive (none when 0), then waits at the reading end for the
// job's pipe-mode okuc. The restore id, or 0 with the pipe removed.
std::uint32_t okuc_start_rst_obj(okuc_handle *h, const char *tree, const char *path, std::uint32_t *restore_id,
                                 std::uint32_t *port, std::uint32_t drive);
// Fills the buffer from the pipe: the count (less than size once the data ended), -1.
int okuc_read_obj(okuc_handle *h, char *buffer, int size);
// Drains the pipe while the job still answers, then removes the pipe.
int okuc_end_rst_obj(okuc_handle *h, std::uint32_t restore_id, std::uint32_t port);
// The tapes and backups holding the object (OKURST_LIST_TAPE) into *list.
int okuc_rst_obj_tplist(okuc_handle *h, const char *tree, const char *path, plist **list);

// ---- pipe modes of okuc ----
// "-r": the reading end of the pipe copied to standard output, then the pipe removed.
// "-w": standard input copied into the writing end of the pipe. A read or write
// error fails the copy (0) rather than ending the data.
int okuc_daemon_read(okuc_handle *h, const char *pipe);
int okuc_daemon_write(okuc_handle *h, const char *pipe);

// Makes "/tmp/.okumen.<base of path>" the handle's pipe name.
int okuc_set_obj_fifoname(okuc_handle *h, const char *path);
