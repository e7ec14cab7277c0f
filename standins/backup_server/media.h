// The stand-in's tapes, drives and tape libraries beyond listing, creating, changing
// and removing them: numbered tape series, tape selections, the tape loaded in a
// drive (its LOADED property: the tape's id, "0" for an unlabelled tape), library
// slots and drive bays.
#pragma once
#include "standins/backup_server/rows.h"

Reply tp_list_by_pool(const Request &req);
Reply tp_create(const Request &req);
Reply tp_modify(const Request &req);
Reply tp_recycle(const Request &req);
Reply tp_statistics(const Request &req);
Reply drag_drop_gen(const Request &req);

Reply drv_read(const Request &req);
Reply drv_write(const Request &req);
Reply drv_hascart(const Request &req);
Reply drv_unload(const Request &req);

Reply lib_start_stop(const Request &req);
Reply lib_list_drive(const Request &req);
Reply lib_comp_drive(const Request &req);
Reply lib_list_slot(const Request &req);
Reply lib_set_tape(const Request &req);
Reply lib_unset_tape(const Request &req);
Reply lib_mount_drive(const Request &req);
Reply lib_unmount_drive(const Request &req);
Reply lib_move_tape(const Request &req);
Reply lib_ping(const Request &req);
Reply lib_modify(const Request &req);
// LIB_LIST_TYPE: the library types of the state file "libtypes"; a server that
// holds none knows FILE and SCSI.
Reply lib_list_type(const Request &req);
Reply lib_create(const Request &req);
Reply lib_write_label(const Request &req);
Reply lib_comp_tape(const Request &req);
Reply drv_autodetect(const Request &req);
