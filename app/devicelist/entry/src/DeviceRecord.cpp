#include "devicelist/DeviceRecord.h"

#include <cstring>

// Copies the fields that both records have, in both directions.
template <class From, class To> static void copyShared(const From& f, To& t)
{
    t.serialnumber = f.serialnumber;
    t.ipaddress = f.ipaddress;
    t.portname = f.portname;
    t.printername = f.printername;
    t.modelname = f.modelname;
    t.manufacturer = f.manufacturer;
    t.deviceid = f.deviceid;
    t.extdevid = f.extdevid;
    t.hostname = f.hostname;
    t.ipv6absoluteaddr = f.ipv6absoluteaddr;
    t.macaddress = f.macaddress;
    t.fullmodelname = f.fullmodelname;
    t.isusb = f.isusb;
    t.entryword = f.entryword;
    t.isinfoavailable = f.isinfoavailable;
    t.isipv6 = f.isipv6;
    t.uniqueid = f.uniqueid;
    t.productid = f.productid;
    t.vendorid = f.vendorid;
    t.status = f.status;
    t.bisfromspooler = f.bisfromspooler;
    t.isqvrsupported = f.isqvrsupported;
    t.displayhostname = f.displayhostname;
    t.scrprt_taskid = f.scrprt_taskid;
    t.bissilentinstall = f.bissilentinstall;
}

// The record of an entry.
DeviceData ToDeviceData(const PrinterInfo& entry)
{
    DeviceData d;
    copyShared(entry, d);
    d.devicecaps = entry.caps;
    d.devicetext = entry.devicepath;
    d.selected = entry.selectedmark;
    d.entryflag = entry.capsreadfailed;
    d.entryvalue = entry.entryword1;
    d.entryvalues[0] = entry.entryword2;
    d.entryvalues[1] = entry.entryword3;
    d.entryvalues[2] = entry.entryword4;
    std::memcpy(d.entrypair, entry.rawstatus, sizeof d.entrypair); // the stored status bytes
    return d;
}

// The entry of a record.
PrinterInfo ToPrinterInfo(const DeviceData& record)
{
    PrinterInfo p;
    copyShared(record, p);
    p.caps = record.devicecaps;
    p.devicepath = record.devicetext;
    p.selectedmark = record.selected;
    p.capsreadfailed = record.entryflag;
    p.entryword1 = record.entryvalue;
    p.entryword2 = record.entryvalues[0];
    p.entryword3 = record.entryvalues[1];
    p.entryword4 = record.entryvalues[2];
    std::memcpy(p.rawstatus, record.entrypair, sizeof p.rawstatus);
    return p;
}
