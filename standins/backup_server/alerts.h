// The stand-in's alerts and customers. Alerts ("alerts": ALID, NAME, ENABLE, TYPE and
// the alert's settings) keep their messages (MSG, RAISED, RAISED_DATE) as the
// entries of their own file; a request's categories are
// alert CATEGORYs (an alert without one is of the category of its TYPE). Customers
// ("customers", known by NAME) keep their password values, which are never listed.
#pragma once
#include "standins/backup_server/rows.h"

// ALERT_LIST_ALL: the alerts of the categories (NAME, ALID, ENABLE, TYPE); with the
// INT4 1, only those with a raised message.
Reply alert_list_all(const Request &req);
// ALERT_CHECK: every message of the categories' alerts is raised now.
Reply alert_check(const Request &req);
// ALERT_LIST_ONE (an ALID text) and ALERT_MODIFY (the alert's list, messages and all).
Reply alert_list_one(const Request &req);
Reply alert_modify(const Request &req);
// CUSTOMER_LIST_ALL: the customers without their password values.
Reply customer_list_all(const Request &req);
// CUSTOMER_CREATE (the customer's list, password values kept) and CUSTOMER_REMOVE (a NAME).
Reply customer_create(const Request &req);
Reply customer_remove(const Request &req);
