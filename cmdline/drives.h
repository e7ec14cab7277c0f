// Drive commands of okuc (list, type, create, delete, modify, read, write, eject)
// and the run's drive and drive-type lists, through which the drive-pack, backup
// and running-job commands resolve drive names.
#pragma once
#include <cstdint>

#include "cmdline/cmdobj.h"
#include "cmdline/describe.h"

struct plist;

// The answer of DRV_LIST_ALL (elements with NAME and DRVID); null until fetched.
extern plist *drvlist;
// The answer of DRV_LIST_TYPE (elements with NAME), in the server's order.
extern plist *drvtypelist;
// Fetch the list when it is null or refresh is set; 0, or -1 with error 200.
int buffer_drvlist(mlcobj *o, int refresh);
int buffer_drvtypelist(mlcobj *o, int refresh);

// The drive a command names ("name", else "drvid") in a fresh drvlist; 0 with id
// set, or -1 with the error on the command.
int mlc_drive_named(mlcobj *o, std::uint32_t &id);
// The drive that answers a restore's drive questions: "drvname" (a listed drive with
// its DRVID, else 203 drvname), else "drvid" (a listed DRVID, else 203 drvid), both
// in a fresh drvlist; id 0 when neither is given. 0, or -1 with the error set.
int mlc_answering_drive(mlcobj *o, std::uint32_t &id);
// Asks whether the drive holds a cartridge: 1 it does; 0 it is empty (the comment
// "Drive is empty !" and exit status 1 are set); -1 failure (error 200).
int mlc_drive_loaded(mlcobj *o, std::uint32_t id);

int mlc_drvlist(mlcobj *o);
int mlc_drvtypelist(mlcobj *o);
int mlc_drvcreate(mlcobj *o);
int mlc_drvdelete(mlcobj *o);
int mlc_drvmodify(mlcobj *o);
int mlc_drvread(mlcobj *o);
int mlc_drvwrite(mlcobj *o);
int mlc_drveject(mlcobj *o);

extern const mlcprop drvlist_proptab[];
extern const mlcprop drvtype_proptab[];
extern const mlcprop drvcreate_proptab[];
extern const mlcprop *const drvdelete_proptab;
extern const mlcprop drvmodify_proptab[];
extern const mlcprop *const drvread_proptab;
extern const mlcprop drvwrite_proptab[];
extern const mlcprop *const drveject_proptab;
