#!/usr/bin/env node
// A second SOAP client on corvane's WSDL: node-soap (the npm module "soap", which
// scripts/peers.sh installs into bench/peers/node_modules).
//
// Loads the WSDL of every service the device serves from <base>/ws/qv-wsdl/<path>?wsdl and
// calls the box information service through the client node-soap made of it. Two modes, with
// the arguments and the output of zeep_peer.py:
//
//   interop --base URL [--ca FILE] [--service PATH]... [--box TYPE:NUMBER[:PASSWORD]]... [--list TYPE:RANGE]...
//           [--documents TYPE:NUMBER:PASSWORD:RANGE]...
//       one JSON object a line: each WSDL's service name, address and operations, then the
//       answers in the plain form the interop tests compare with the library's.
//   bench --base URL [--ca FILE] [--endpoint URL] --requests N --boxes K (--keep | --no-keep)
//       N get_detail_box_information calls for boxes 1..K (named "Box <n>"), then
//       {"requests": N, "seconds": S, "cpu_seconds": C} for the calls alone (C: the CPU time
//       the process spent on them, user and system).
//
// Exit status: 0 done, 1 a call failed or an answer was wrong (the reason on stderr), 2 bad
// arguments, 77 node-soap is not installed.
'use strict';

let soap;
let axios;
try {
  soap = require('soap');
  axios = require('axios');
} catch (missing) {
  process.stderr.write(`node_soap_peer: node-soap is not installed (scripts/peers.sh): ${missing.message.split('\n')[0]}\n`);
  process.exit(77);
}
const fs = require('fs');
const http = require('http');
const https = require('https');

const SERVICES = [
  'setting/box_information',
  'security/authentication_authorization',
  'setting/user_list',
  'setting/address_book',
];
const BOX_SERVICE = 'setting/box_information';
// As the library does for "PREPARING_NOW": pause, ask again, give up after this many.
const PREPARING_PAUSE_MS = 300;
const PREPARING_MAX = 200;
const TIMEOUT_MS = 20000;  // for any one exchange

class Failure extends Error {}

function usage(why) {
  process.stderr.write(`node_soap_peer: ${why}\n`);
  process.exit(2);
}

function parseArgs(argv) {
  const args = { mode: argv[0], service: [], box: [], list: [], documents: [], keep: null };
  if (args.mode !== 'interop' && args.mode !== 'bench') usage('the mode is interop or bench');
  for (let i = 1; i < argv.length; ++i) {
    const key = argv[i];
    const value = argv[i + 1];
    if (key === '--keep' || key === '--no-keep') {
      args.keep = key === '--keep';
      continue;
    }
    if (value === undefined) usage(`${key} needs a value`);
    ++i;
    if (key === '--base') args.base = value;
    else if (key === '--ca') args.ca = value;
    else if (key === '--service') args.service.push(value);
    else if (key === '--box') args.box.push(value);
    else if (key === '--list') args.list.push(value);
    else if (key === '--documents') args.documents.push(value);
    else if (key === '--requests') args.requests = Number(value);
    else if (key === '--boxes') args.boxes = Number(value);
    else if (key === '--endpoint') args.endpoint = value;
    else usage(`unknown argument ${key}`);
  }
  if (!args.base) usage('--base is needed');
  // Only the simulator on this machine is ever a peer.
  const host = new URL(args.base).hostname;
  if (host !== '127.0.0.1' && host !== 'localhost') usage(`the base must be on the loopback, not ${args.base}`);
  if (args.endpoint !== undefined) {
    const to = new URL(args.endpoint).hostname;
    if (to !== '127.0.0.1' && to !== 'localhost') usage(`the endpoint must be on the loopback, not ${args.endpoint}`);
  }
  if (args.mode === 'bench') {
    if (!(args.requests >= 0) || !(args.boxes >= 1)) usage('bench needs --requests N and --boxes K (K >= 1)');
    if (args.keep === null) usage('bench needs --keep or --no-keep');
  }
  return args;
}

// One HTTP client for the WSDL and the calls. keep: one connection for all exchanges; otherwise
// each exchange opens its own and closes it after the answer.
function transport(args, keep) {
  const options = { keepAlive: keep, maxSockets: 1 };
  if (args.ca) options.ca = fs.readFileSync(args.ca);
  const headers = keep ? {} : { Connection: 'close' };
  // proxy false: no proxy from the environment, the loopback alone.
  return axios.create({
    httpAgent: new http.Agent(options),
    httpsAgent: new https.Agent(options),
    proxy: false,
    timeout: TIMEOUT_MS,
    headers,
  });
}

async function clientFor(args, path, request) {
  // The binding is SOAP 1.2: node-soap sends a 1.1 envelope unless told otherwise.
  return soap.createClientAsync(`${args.base}/ws/qv-wsdl/${path}?wsdl`, {
    request,
    forceSoap12Headers: true,
    wsdl_options: { timeout: TIMEOUT_MS },
  });
}

// A "Name:   1234 kB" line of /proc/self/status, in kB; -1 when it cannot be read.
function statusKb(name) {
  try {
    const line = fs.readFileSync('/proc/self/status', 'utf8').split('\n').find((l) => l.startsWith(`${name}:`));
    return line ? parseInt(line.slice(name.length + 1), 10) : -1;
  } catch (e) {
    return -1;
  }
}

// The memory window of the timed calls, as the benchmark's own phases read it: the resident
// set's high-water mark reset to its present size ("5" to clear_refs), then VmRSS.
function memoryWindowOpen() {
  try {
    fs.writeFileSync('/proc/self/clear_refs', '5');
  } catch (e) {
    // Without the reset the high-water mark also covers the set-up.
  }
  return statusKb('VmRSS');
}

function emit(obj) {
  process.stdout.write(JSON.stringify(obj) + '\n');
}

const text = (v) => (v === undefined || v === null ? null : String(v));
// A missing count reads as 0, as the library reads it.
const count = (v) => (v === undefined || v === null ? 0 : Number(v));
// node-soap gives a repeated element as an array and a single one as the object alone.
const many = (v) => (v === undefined || v === null ? [] : Array.isArray(v) ? v : [v]);

function checkResult(op, answer, allowed = ['SUCCESS']) {
  const result = answer ? answer.result : undefined;
  if (result !== undefined && result !== null && !allowed.includes(result)) {
    throw new Failure(`${op} answered ${result}`);
  }
  return result;
}

function identification(arg) {
  const parts = arg.split(':');
  if (parts.length < 2) throw new Failure(`a box is TYPE:NUMBER[:PASSWORD], not ${arg}`);
  return { type: parts[0], number: Number(parts[1]), password: parts.slice(2).join(':') };
}

const boxKey = (id) => `${id.type}:${id.number}`;

async function call(client, op, input) {
  const [answer] = await client[`${op}Async`](input);
  return answer;
}

function describeWsdl(client, path) {
  const description = client.describe();
  for (const serviceName of Object.keys(description)) {
    const service = client.wsdl.definitions.services[serviceName];
    for (const portName of Object.keys(description[serviceName])) {
      emit({
        kind: 'wsdl',
        service: path,
        name: serviceName,
        address: service.ports[portName].location,
        operations: Object.keys(description[serviceName][portName]).sort(),
      });
    }
  }
}

async function detail(client, id) {
  const answer = await call(client, 'get_detail_box_information', { identification_information: [id] });
  checkResult('get_detail_box_information', answer);
  const entries = many(answer.detail_information);
  if (entries.length !== 1) throw new Failure(`get_detail_box_information of ${boxKey(id)} gave ${entries.length} entries`);
  const d = entries[0];
  const c = d.common;
  return {
    kind: 'detail',
    type: text(c.type),
    number: count(c.number),
    name: c.name,
    owner: text(c.owner),
    owner_type: text(c.owner_type),
    permission: text(c.permission_setting),
    quota: count(d.quota_size),
    storage_period: count(d.storage_period),
    used: count(d.used_size),
    over_write: d.over_write === 'ON',
  };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Reads an enumeration until ALL_GET_COMPLETE; the rows of every page, in order.
async function readPages(client, op, enumeration, field) {
  const rows = [];
  let preparing = 0;
  for (let page = 0; page < 100000; ++page) {  // far more pages than any listing here has
    const answer = await call(client, op, { enumeration });
    const result = checkResult(op, answer, ['SUCCESS', 'ALL_GET_COMPLETE', 'PREPARING_NOW']);
    if (result === 'PREPARING_NOW') {
      if (++preparing > PREPARING_MAX) throw new Failure(`${op} kept preparing`);
      await sleep(PREPARING_PAUSE_MS);
      continue;
    }
    rows.push(...many(answer[field]));
    if (result === 'ALL_GET_COMPLETE') return rows;
  }
  throw new Failure(`${op} never completed`);
}

async function boxListing(client, type, chunk) {
  const created = await call(client, 'create_box_enumeration', { type, range: chunk });
  checkResult('create_box_enumeration', created);
  const enumeration = created.enumeration;
  const rows = await readPages(client, 'get_box_information', enumeration, 'information');
  checkResult('destroy_box_enumeration', await call(client, 'destroy_box_enumeration', { enumeration }));
  for (const r of rows) {
    const c = r.common;
    emit({
      kind: 'box',
      list: type,
      type: text(c.type),
      number: count(c.number),
      name: c.name,
      owner: text(c.owner),
      owner_type: text(c.owner_type),
      permission: text(c.permission_setting),
      password_required: r.access_permission === 'PASSWORD',
    });
  }
  emit({ kind: 'box_listing', list: type, rows: rows.length });
}

const pad = (n, width) => String(n).padStart(width, '0');

// The device's broken-down time: the year from 1900, the month from 0.
function timestamp(t) {
  return `${pad(count(t.year) + 1900, 4)}/${pad(count(t.month) + 1, 2)}/${pad(count(t.day), 2)} ` +
    `${pad(count(t.hour), 2)}:${pad(count(t.minute), 2)}:${pad(count(t.second), 2)}`;
}

async function documentListing(client, id, chunk) {
  const created = await call(client, 'create_document_enumeration', { identification_information: id, range: chunk });
  checkResult('create_document_enumeration', created);
  const enumeration = created.enumeration;
  const rows = await readPages(client, 'get_document_information', enumeration, 'document_information');
  checkResult('destroy_document_enumeration', await call(client, 'destroy_document_enumeration', { enumeration }));
  for (const r of rows) {
    const c = r.common;
    emit({
      kind: 'document',
      box: boxKey(id),
      name: c.name,
      pages: count(c.page_count),
      resolution: text(c.resolution),
      paper: text(c.paper_size),
      registered: timestamp(c.register_date),
      size: count(r.data_size),
      form: text(r.form),
    });
  }
  emit({ kind: 'document_listing', box: boxKey(id), rows: rows.length });
}

async function runInterop(args) {
  const request = transport(args, true);
  let box = null;
  const services = args.service.length ? args.service : SERVICES;
  if (!services.includes(BOX_SERVICE)) throw new Failure(`the box service ${BOX_SERVICE} is not among the services`);
  for (const path of services) {
    const client = await clientFor(args, path, request);
    describeWsdl(client, path);
    if (path === BOX_SERVICE) box = client;
  }
  for (const arg of args.box) emit(await detail(box, identification(arg)));
  for (const arg of args.list) {
    const [type, chunk] = arg.split(':');
    await boxListing(box, type, Number(chunk || '100'));
  }
  for (const arg of args.documents) {
    const cut = arg.lastIndexOf(':');
    await documentListing(box, identification(arg.slice(0, cut)), Number(arg.slice(cut + 1)));
  }
}

async function runBench(args) {
  const client = await clientFor(args, BOX_SERVICE, transport(args, args.keep));
  // The calls may go to another device than the one that gave the WSDL (the canned device
  // answers the calls alone).
  if (args.endpoint) client.setEndpoint(args.endpoint);
  const ids = [];
  for (let n = 1; n <= args.boxes; ++n) ids.push({ type: 'USER', number: n, password: '' });
  // Warm-up: the first calls build node-soap's serialisers and open the first connection.
  for (let k = 0; k < 20; ++k) await detail(client, ids[k % args.boxes]);
  const rssBefore = memoryWindowOpen();
  const start = process.hrtime.bigint();
  const cpuStart = process.cpuUsage();
  for (let k = 0; k < args.requests; ++k) {
    const id = ids[k % args.boxes];
    const answer = await call(client, 'get_detail_box_information', { identification_information: [id] });
    const entries = many(answer.detail_information);
    if ((answer.result && answer.result !== 'SUCCESS') || entries.length !== 1 ||
        entries[0].common.name !== `Box ${id.number}`) {
      throw new Failure(`request ${k}: unexpected answer for box ${id.number}`);
    }
  }
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  const cpu = process.cpuUsage(cpuStart);
  emit({ requests: args.requests, seconds, cpu_seconds: (cpu.user + cpu.system) / 1e6,
         rss_before_kb: rssBefore, hwm_after_kb: statusKb('VmHWM') });
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  try {
    await (args.mode === 'interop' ? runInterop(args) : runBench(args));
  } catch (error) {
    const what = error instanceof Failure ? error.message : `${error.name}: ${error.message}`;
    process.stderr.write(`node_soap_peer: ${what}\n`);
    process.exitCode = 1;
  }
}

main();
