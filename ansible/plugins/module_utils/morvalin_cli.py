# -*- coding: utf-8 -*-
# Copyright: 2026 Morvalin team
"""What the modules share: how morvalin-cli is called, and what its answer means.

The modules run on the site's PC and learn everything from morvalin-cli's JSON
documents (one per turnstile, one per line) and its exit status, never from its
human text, which is Russian and may change. Every argument goes to the program
as one element of an argument vector: a site path, a turnstile name or a port
name can never change what runs.
"""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import selectors
import signal
import subprocess
import time

# morvalin-cli's exit statuses.
EXIT_DONE = 0
EXIT_CONTROLLER = 1
EXIT_USAGE = 2
EXIT_PORT = 3
EXIT_DIFFERS = 4

# Over several turnstiles the CLI reports the worst; this is its order.
_RANK = {EXIT_DONE: 0, EXIT_DIFFERS: 1, EXIT_CONTROLLER: 2, EXIT_PORT: 3, EXIT_USAGE: 4}

STATUS_MEANINGS = {
    EXIT_DONE: 'done',
    EXIT_CONTROLLER: 'a controller did not answer or refused',
    EXIT_USAGE: 'usage, file or value error (nothing sent)',
    EXIT_PORT: 'a port could not be opened',
    EXIT_DIFFERS: 'differences found',
}

# The rows a turnstile has: 00-15, and 16-18 on a turnstile with a gate.
MAIN_ROWS = 16
ALL_ROWS = 19

# The site file's size bound; a bigger one is no site file.
SITE_FILE_LIMIT = 256 * 1024

# How long one run of morvalin-cli may take unless the task says: the lines of a
# site are worked on at once, so a base for the slowest line's read, write,
# read-back and save, and a little more per turnstile for the ones that share a
# device server or wait for each other's port.
TIMEOUT_BASE = 60
TIMEOUT_PER_TURNSTILE = 2

# How much of morvalin-cli's output is read: a document is 1 to 3 KiB, so this
# is far beyond what any site gives, and a program that prints without end is
# stopped rather than filling the managed host's memory.
OUTPUT_BASE = 1024 * 1024
OUTPUT_PER_TURNSTILE = 64 * 1024


class CliOutputError(Exception):
    """morvalin-cli's standard output is not what its documented form promises."""


class CliRunError(Exception):
    """morvalin-cli could not be run to its end: it did not start, ran over its
    time or printed more than is read."""


def default_timeout(turnstiles):
    """The bound of one run for a site (or port list) of `turnstiles`, in seconds."""
    return TIMEOUT_BASE + TIMEOUT_PER_TURNSTILE * max(1, turnstiles)


def output_limit(turnstiles):
    """How many bytes of standard output (and of standard error) are read."""
    return OUTPUT_BASE + OUTPUT_PER_TURNSTILE * max(1, turnstiles)


def run_bounded(argv, timeout, limit, env=None):
    """Runs argv (no shell) with standard input closed; (rc, stdout, stderr) as text.

    A run over `timeout` seconds, or one printing more than `limit` bytes on
    either stream, is stopped (its whole process group) and CliRunError says
    which. Output that is not UTF-8 is CliOutputError.
    """
    try:
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=env, start_new_session=True)
    except OSError as e:
        raise CliRunError('{0} could not be started: {1}'.format(argv[0], e))
    chunks = {proc.stdout: [], proc.stderr: []}
    sizes = {proc.stdout: 0, proc.stderr: 0}
    deadline = time.monotonic() + timeout
    problem = None
    with selectors.DefaultSelector() as selector:
        for stream in chunks:
            selector.register(stream, selectors.EVENT_READ)
        while selector.get_map():
            left = deadline - time.monotonic()
            if left <= 0:
                problem = 'did not finish within {0} s (the timeout); stopped'.format(timeout)
                break
            for key, dummy in selector.select(min(left, 1.0)):
                data = os.read(key.fd, 65536)
                if not data:
                    selector.unregister(key.fileobj)
                    continue
                sizes[key.fileobj] += len(data)
                if sizes[key.fileobj] > limit:
                    problem = 'printed more than {0} bytes; stopped'.format(limit)
                    break
                chunks[key.fileobj].append(data)
            if problem:
                break
    if problem:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except OSError:
            pass
    try:
        rc = proc.wait(5 if problem else max(1, deadline - time.monotonic()))
    except subprocess.TimeoutExpired:
        # Both pipes closed, the program itself still running.
        problem = problem or 'did not finish within {0} s (the timeout); stopped'.format(timeout)
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except OSError:
            pass
        rc = proc.wait()
    finally:
        proc.stdout.close()
        proc.stderr.close()
    if problem:
        raise CliRunError('{0} {1}'.format(os.path.basename(argv[0]), problem))
    try:
        out = b''.join(chunks[proc.stdout]).decode('utf-8')
        err = b''.join(chunks[proc.stderr]).decode('utf-8', errors='replace')
    except UnicodeDecodeError as e:
        raise CliOutputError('standard output is not UTF-8 ({0})'.format(e))
    return rc, out, err


def status_meaning(rc):
    """A few words for an exit status, for messages."""
    if rc in STATUS_MEANINGS:
        return STATUS_MEANINGS[rc]
    if rc is not None and rc < 0:
        return 'ended by signal {0}'.format(-rc)
    return 'unexpected exit status {0}'.format(rc)


def worse_status(a, b):
    """The worse of two exit statuses in the CLI's order 2 > 3 > 1 > 4 > 0."""
    return a if _RANK.get(a, 5) >= _RANK.get(b, 5) else b


def row_key(row):
    """The two-digit row number a person reads in a parameter set file."""
    return '{0:02d}'.format(row)


# ---------------------------------------------------------------------------
# The argument vector


def site_argv(cli, site, only, command):
    """morvalin-cli --json --site SITE [--only NAME]... COMMAND..."""
    argv = [cli, '--json', '--site', site]
    for name in only or ():
        argv.extend(['--only', name])
    return argv + list(command)


def port_argv(cli, ports, baud, gate, command):
    """morvalin-cli --json --port P... [--baud N] [--gate] COMMAND..."""
    argv = [cli, '--json']
    for port in ports:
        argv.extend(['--port', port])
    if baud is not None:
        argv.extend(['--baud', str(int(baud))])
    if gate:
        argv.append('--gate')
    return argv + list(command)


def assignments(differences):
    """NN=VALUE arguments that set each differing row to its template's value."""
    return ['{0}={1}'.format(row_key(d['row']), int(d['template']))
            for d in sorted(differences, key=lambda d: d['row'])]


# ---------------------------------------------------------------------------
# Reading the documents


def _is_int(value):
    return isinstance(value, int) and not isinstance(value, bool)


def _check_rows(doc, key, fields):
    rows = doc.get(key)
    if rows is None:
        return
    if not isinstance(rows, list):
        raise CliOutputError('"{0}" is not a list'.format(key))
    for item in rows:
        if not isinstance(item, dict):
            raise CliOutputError('an entry of "{0}" is not an object'.format(key))
        for field in fields:
            if not _is_int(item.get(field)):
                raise CliOutputError('an entry of "{0}" has no whole number "{1}"'.format(key, field))


def _check_document(doc):
    """Raises CliOutputError unless doc has the documented shape."""
    if not isinstance(doc.get('port'), str):
        raise CliOutputError('no "port"')
    if not isinstance(doc.get('ok'), bool):
        raise CliOutputError('no "ok"')
    for key in ('turnstile', 'error'):
        if key in doc and not isinstance(doc[key], str):
            raise CliOutputError('"{0}" is not a text'.format(key))
    if doc.get('device') is not None and not isinstance(doc['device'], str):
        raise CliOutputError('"device" is not a text')
    _check_rows(doc, 'rows', ('row', 'value'))
    differences = doc.get('differences')
    # Today's verify lists the differing row numbers; check and apply list objects.
    if isinstance(differences, list) and all(_is_int(d) for d in differences):
        pass
    else:
        _check_rows(doc, 'differences', ('row', 'value', 'template'))
    written = doc.get('written')
    if written is not None and not (isinstance(written, list) and all(_is_int(r) for r in written)):
        raise CliOutputError('"written" is not a list of row numbers')
    for key in ('verified', 'saved'):
        if doc.get(key) is not None and not isinstance(doc[key], bool):
            raise CliOutputError('"{0}" is not true, false or null'.format(key))
    if 'status' in doc and not _is_int(doc['status']):
        raise CliOutputError('"status" is not a whole number')


def parse_documents(stdout):
    """The documents on morvalin-cli's standard output, and the lines that were none.

    Blank lines are nothing. A line that is not JSON at all is set aside and
    returned (something else wrote to the same stream; the caller warns). A line
    that is JSON but not a document of the documented shape is refused: it
    claims to describe a turnstile and cannot be trusted, so CliOutputError.
    """
    documents = []
    stray = []
    # Lines end at LF only, as the tool ends them: a U+2028 or a form feed in a
    # name is part of the document.
    for number, line in enumerate(stdout.split('\n'), 1):
        text = line.strip()
        if not text:
            continue
        try:
            doc = json.loads(text)
        except RecursionError:
            raise CliOutputError('line {0}: JSON nested too deep: {1}'.format(number, text[:200]))
        except ValueError:
            if text.startswith('{'):
                # A document cut off (a line the tool never finished) or garbled:
                # it claims a turnstile, so it cannot be set aside.
                raise CliOutputError('line {0}: a document cut off or garbled: {1}'.format(number, text[:200]))
            stray.append(text)
            continue
        if not isinstance(doc, dict):
            raise CliOutputError('line {0}: a JSON value that is no document: {1}'.format(number, text[:200]))
        try:
            _check_document(doc)
        except CliOutputError as e:
            raise CliOutputError('line {0}: {1}: {2}'.format(number, e, text[:200]))
        documents.append(doc)
    return documents, stray


def parse_listing(stdout):
    """The turnstiles of `morvalin-cli --json --site F turnstiles`, in the site's order:
    dicts of name, port, baud, gate, template (None without one) and note."""
    listed = []
    for number, line in enumerate(stdout.split('\n'), 1):
        text = line.strip()
        if not text:
            continue
        try:
            doc = json.loads(text)
        except (ValueError, RecursionError):
            raise CliOutputError('listing line {0} is no JSON document: {1}'.format(number, text[:200]))
        if not isinstance(doc, dict) or not isinstance(doc.get('turnstile'), str) \
                or not isinstance(doc.get('port'), str) or not _is_int(doc.get('baud')) \
                or not isinstance(doc.get('gate'), bool) \
                or not (doc.get('template') is None or isinstance(doc.get('template'), str)):
            raise CliOutputError('listing line {0} is not a turnstile of the documented form: {1}'
                                 .format(number, text[:200]))
        listed.append({'name': doc['turnstile'], 'port': doc['port'], 'baud': doc['baud'],
                       'gate': doc['gate'], 'template': doc.get('template'),
                       'note': doc.get('note') if isinstance(doc.get('note'), str) else ''})
    names = [t['name'] for t in listed]
    if len(set(names)) != len(names):
        raise CliOutputError('the listing names a turnstile twice')
    return listed


def check_coverage(turnstiles, expected, by_port=False):
    """Raises CliOutputError unless there is one document for each expected
    turnstile (by name; by port for a port list) and for no other."""
    key = (lambda t: t.port) if by_port else (lambda t: t.name)
    got = [key(t) for t in turnstiles]
    foreign = [g for g in got if g not in expected]
    if foreign:
        raise CliOutputError('a document for {0} "{1}", which the run does not have'.format(
            'the port' if by_port else 'the turnstile', foreign[0]))
    missing = [e for e in expected if e not in got]
    if missing:
        raise CliOutputError('no document for {0}: {1}'.format(
            'the port(s)' if by_port else 'the turnstile(s)', ', '.join('"{0}"'.format(m) for m in missing)))


class Turnstile:
    """One turnstile's part of a run, from its document."""

    def __init__(self, doc):
        self.port = doc['port']
        self.name = doc.get('turnstile', self.port)
        self.device = doc.get('device')
        self.ok = doc['ok']
        self.error = doc.get('error')
        self.status = doc.get('status')
        self.rows = dict((r['row'], r['value']) for r in doc.get('rows') or [])
        self.differences = _differences_of(doc)
        self.written = list(doc.get('written') or [])
        self.verified = doc.get('verified')
        self.saved = doc.get('saved')
        self.failure = None  # why this turnstile failed, or None

    def label(self):
        """How the turnstile is named in messages: "Lane 2 exit (COM3)"."""
        return self.port if self.name == self.port else '{0} ({1})'.format(self.name, self.port)

    def as_dict(self):
        return {
            'name': self.name,
            'port': self.port,
            'device': self.device,
            'ok': self.ok,
            'error': self.error,
            'values': dict((row_key(r), v) for r, v in sorted(self.rows.items())),
            'differences': self.differences,
            'written': self.written,
            'verified': self.verified,
            'saved': self.saved,
            'failed': self.failure is not None,
            'failure': self.failure,
        }


def _differences_of(doc):
    """The differing rows in check/apply's form, also from today's verify document."""
    differences = doc.get('differences')
    if not differences:
        return []
    if isinstance(differences[0], dict):
        return [{'row': d['row'], 'index': d.get('index', d['row']),
                 'value': d['value'], 'template': d['template']} for d in differences]
    # verify: row numbers here, the template's value as "expected" in the rows.
    by_row = dict((r['row'], r) for r in doc.get('rows') or [])
    result = []
    for row in differences:
        r = by_row.get(row, {})
        if 'expected' not in r:
            raise CliOutputError('row {0} differs but its document gives no expected value'.format(row))
        result.append({'row': row, 'index': r.get('index', row), 'value': r.get('value'),
                       'template': r['expected']})
    return result


def _failure_text(t, rc):
    if t.error:
        return t.error
    if t.status is not None:
        return status_meaning(t.status)
    return status_meaning(rc)


def classify(documents, rc, applying):
    """Turnstiles from a run's documents, each failing one with its reason.

    A turnstile failed when it did not reach what was asked: in a real apply,
    anything but ok; when only reading (check, apply --dry-run, verify), a fault
    other than differing rows. A document that carries its own "status" says
    which it was; otherwise differing rows are what explains a not-ok document
    that is only compared. The run's exit status has the last word: 1, 2 or 3
    with no turnstile to blame marks every not-ok one failed, so a failure is
    never reported as success.
    """
    turnstiles = [Turnstile(d) for d in documents]
    seen = set()
    for t in turnstiles:
        if t.name in seen:
            raise CliOutputError('two documents for the turnstile "{0}"'.format(t.name))
        seen.add(t.name)
    for t in turnstiles:
        if t.ok:
            continue
        if t.status is not None:
            faulty = t.status != EXIT_DIFFERS or applying
        else:
            faulty = applying or not t.differences
        if faulty:
            t.failure = _failure_text(t, rc)
    if rc in (EXIT_CONTROLLER, EXIT_PORT) and not any(t.failure for t in turnstiles):
        for t in turnstiles:
            if not t.ok:
                t.failure = _failure_text(t, rc)
    return turnstiles


def check_applied(turnstiles, save):
    """After a real apply: a turnstile written but not verified, or not saved
    when saving was asked, has not reached the approved state."""
    for t in turnstiles:
        if t.failure or not t.written:
            continue
        if t.verified is False:
            t.failure = t.error or 'rows read back other than written'
        elif save and t.saved is not True:
            t.failure = t.error or 'written and verified but not saved to EEPROM'


def failure_message(turnstiles, what):
    """One message naming every failing turnstile and why."""
    failing = [t for t in turnstiles if t.failure]
    parts = ['{0}: {1}'.format(t.label(), t.failure) for t in failing]
    return '{0} of {1} turnstile(s) failed to {2}: {3}'.format(
        len(failing), len(turnstiles), what, '; '.join(parts))


def diff_of(t):
    """Ansible's before/after for one turnstile's differing rows."""
    before = ''.join('{0}={1}\n'.format(row_key(d['row']), d['value']) for d in t.differences)
    after = ''.join('{0}={1}\n'.format(row_key(d['row']), d['template']) for d in t.differences)
    return {'before_header': '{0}: now'.format(t.label()),
            'after_header': '{0}: template'.format(t.label()),
            'before': before, 'after': after}


# ---------------------------------------------------------------------------
# The site file, as far as the modules need it


def read_site_text(path):
    """The site file's text; IOError/ValueError with the reason when it cannot be."""
    with open(path, 'rb') as f:
        data = f.read(SITE_FILE_LIMIT + 1)
    if len(data) > SITE_FILE_LIMIT:
        raise ValueError('{0}: over 256 KiB, no site file'.format(path))
    return data.decode('utf-8')


def site_with_template(text, template):
    """The site file's text with one template for every turnstile.

    The site's and the turnstiles' own template lines are dropped and one
    site-wide line naming `template` (an absolute path) follows the first line,
    where the header keys are. Everything else stays as it is, so the CLI reads
    and checks the site exactly as written.
    """
    if template != template.strip() or '\n' in template or '\r' in template:
        raise ValueError('a template path with line breaks or blanks around it cannot go into a site file')
    # Lines end at LF (a CR before it is the line's end too), as the tool reads
    # them: str.splitlines would also break at U+2028 and the like inside a name.
    lines = [line + '\n' for line in text.split('\n')]
    if lines[-1] == '\n':
        lines.pop()
    else:
        lines[-1] = lines[-1][:-1]
    if not lines:
        raise ValueError('an empty file is no site file')
    newline = '\r\n' if lines[0].endswith('\r\n') else '\n'
    kept = [lines[0].rstrip('\r\n') + newline, 'template = {0}{1}'.format(template, newline)]
    for line in lines[1:]:
        stripped = line.strip()
        if '=' in stripped and not stripped.startswith('#') and not stripped.startswith('['):
            if stripped.split('=', 1)[0].strip() == 'template':
                continue
        kept.append(line)
    return ''.join(kept)


def write_private_file(folder, name, text):
    """Writes text to a new file only this user can read; returns its path."""
    path = os.path.join(folder, name)
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(fd, 'w', encoding='utf-8') as f:
        f.write(text)
    return path
