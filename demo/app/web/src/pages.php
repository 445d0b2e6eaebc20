<?php
declare(strict_types=1);

// The pages of the demonstration application and the table that routes
// addresses to them.

namespace Corvala\Demo\Web;

function dispatch(string $method, string $path): void
{
    try {
        if ($path === '/health') {
            header('Content-Type: text/plain; charset=utf-8');
            query('SELECT 1');
            echo "ok\n";
            return;
        }
        if ($method === 'GET' && takeSetupKeyFromAddress($path)) {
            return;
        }
        if ($method === 'POST' && (int)($_SERVER['CONTENT_LENGTH'] ?? 0) > UPLOAD_LIMIT + 512 * 1024) {
            startSession();
            flash('The file is larger than 10 MB; choose a smaller one.');
            redirect('/files');
            return;
        }
        startSession();
        if ($method === 'POST') {
            checkCsrf();
        }
        route($method, $path);
    } catch (HttpError $error) {
        errorPage($error->getCode(), $error->getMessage());
    } catch (\Throwable $error) {
        error_log('Request failed: ' . $error);
        errorPage(500, 'The page could not be shown. The details are in the logs folder.');
    }
}

function route(string $method, string $path): void
{
    $public = ['/setup' => 'setupPage', '/login' => 'loginPage', '/about' => 'aboutPage'];
    if (isset($public[$path])) {
        $function = __NAMESPACE__ . '\\' . $public[$path];
        $function($method);
        return;
    }
    if ($path === '/logout' && $method === 'POST') {
        signOut();
        redirect('/login');
        return;
    }
    $account = currentAccount();
    if ($account === null) {
        redirect(accountExists() ? '/login' : '/setup');
        return;
    }
    $routes = [
        ['GET', '#^/$#', 'recordsPage'],
        ['POST', '#^/records$#', 'addRecord'],
        ['GET', '#^/records/(\d{1,18})/edit$#', 'editRecordPage'],
        ['POST', '#^/records/(\d{1,18})$#', 'updateRecord'],
        ['POST', '#^/records/(\d{1,18})/delete$#', 'deleteRecord'],
        ['GET', '#^/export\.csv$#', 'exportRecords'],
        ['GET', '#^/files$#', 'filesPage'],
        ['POST', '#^/files$#', 'uploadFile'],
        ['GET', '#^/files/(\d{1,18})/download$#', 'downloadFile'],
        ['POST', '#^/files/(\d{1,18})/delete$#', 'deleteFile'],
        ['GET', '#^/desktop$#', 'desktopPage'],
        ['GET', '#^/ai$#', 'aiPage'],
    ];
    $known = false;
    foreach ($routes as [$verb, $pattern, $handler]) {
        if (preg_match($pattern, $path, $match) === 1) {
            $known = true;
            if ($verb === $method) {
                $function = __NAMESPACE__ . '\\' . $handler;
                $function($account, ...array_map('intval', array_slice($match, 1)));
                return;
            }
        }
    }
    if ($known) {
        throw new HttpError('This address does not take that kind of request.', 405);
    }
    throw new HttpError('There is no page at this address.', 404);
}

function setupPage(string $method): void
{
    if (accountExists()) {
        redirect('/login');
        return;
    }
    if (!carriesSetupKey()) {
        throw new HttpError('This workspace is being set up in Corvala\'s own window.', 403);
    }
    $problem = '';
    $name = '';
    if ($method === 'POST') {
        $name = trim(field('name'));
        $password = field('password');
        if ($name === '' || characterCount($name) > 100) {
            $problem = 'Choose a name of 1 to 100 characters.';
        } elseif (strlen($password) < 8) {
            $problem = 'Choose a password of at least 8 characters.';
        } elseif (!hash_equals($password, field('repeat'))) {
            $problem = 'The two passwords differ. Type the same password twice.';
        } else {
            // Two first-run forms sent at once must not make two accounts.
            db()->beginTransaction();
            db()->exec('LOCK TABLE account IN EXCLUSIVE MODE');
            if (accountExists()) {
                db()->rollBack();
                redirect('/login');
                return;
            }
            $id = query('INSERT INTO account (name, password_hash) VALUES (?, ?) RETURNING id', [$name, password_hash($password, PASSWORD_DEFAULT)])->fetchColumn();
            db()->commit();
            signIn((int)$id, false);
            flash('Welcome, ' . $name . '. Your account is ready.');
            redirect('/');
            return;
        }
        http_response_code(422);
    }
    page('First start', render('setup', ['problem' => $problem, 'name' => $name]), null, '', 'centered');
}

function characterCount(string $text): int
{
    return preg_match_all('/./us', $text) ?: strlen($text);
}

function loginPage(string $method): void
{
    if (!accountExists()) {
        redirect('/setup');
        return;
    }
    if (currentAccount() !== null) {
        redirect('/');
        return;
    }
    $problem = '';
    $name = '';
    if ($method === 'POST') {
        $name = trim(field('name'));
        $account = query('SELECT id, password_hash FROM account WHERE name = ?', [$name])->fetch();
        // Without an account of that name, a hash is still checked so that
        // the answer takes as long either way.
        $hash = $account === false ? '$2y$10$' . str_repeat('x', 53) : $account['password_hash'];
        $good = password_verify(field('password'), $hash) && $account !== false;
        if ($good) {
            if (password_needs_rehash($hash, PASSWORD_DEFAULT)) {
                query('UPDATE account SET password_hash = ? WHERE id = ?', [password_hash(field('password'), PASSWORD_DEFAULT), $account['id']]);
            }
            signIn((int)$account['id'], field('keep') !== '');
            redirect('/');
            return;
        }
        $problem = 'The name or the password is not right.';
        http_response_code(401);
    }
    page('Sign in', render('login', ['problem' => $problem, 'name' => $name]), null, '', 'centered');
}

function recordsPage(array $account): void
{
    $records = query('SELECT id, title, details, updated_at FROM record ORDER BY updated_at DESC, id DESC')->fetchAll();
    page('Records', render('records', ['records' => $records]), $account, 'records');
}

// Answers the title and details of the form, or throws when they do not fit.
function recordFields(): array
{
    $title = trim(field('title'));
    $details = trim(str_replace("\r\n", "\n", field('details')));
    if ($title === '' || characterCount($title) > 200) {
        throw new HttpError('A record needs a title of 1 to 200 characters.', 422);
    }
    if (characterCount($details) > 5000) {
        throw new HttpError('The details of a record hold at most 5000 characters.', 422);
    }
    return [$title, $details];
}

function addRecord(array $account): void
{
    [$title, $details] = recordFields();
    query('INSERT INTO record (title, details) VALUES (?, ?)', [$title, $details]);
    flash('Record added.');
    redirect('/');
}

function findRecord(int $id): array
{
    $record = query('SELECT id, title, details FROM record WHERE id = ?', [$id])->fetch();
    if ($record === false) {
        throw new HttpError('This record does not exist any more.', 404);
    }
    return $record;
}

function editRecordPage(array $account, int $id): void
{
    $record = findRecord($id);
    page('Edit record', render('record-edit', ['record' => $record]), $account, 'records');
}

function updateRecord(array $account, int $id): void
{
    findRecord($id);
    [$title, $details] = recordFields();
    query('UPDATE record SET title = ?, details = ?, updated_at = now() WHERE id = ?', [$title, $details, $id]);
    flash('Record saved.');
    redirect('/');
}

function deleteRecord(array $account, int $id): void
{
    query('DELETE FROM record WHERE id = ?', [$id]);
    flash('Record deleted.');
    redirect('/');
}

// A cell that a spreadsheet would take for a formula is written as text.
function csvCell(string $text): string
{
    if ($text !== '' && strpbrk($text[0], "=+-@\t\r") !== false) {
        $text = "'" . $text;
    }
    return '"' . str_replace('"', '""', $text) . '"';
}

function exportRecords(array $account): void
{
    $records = query('SELECT id, title, details, created_at, updated_at FROM record ORDER BY id')->fetchAll();
    header('Content-Type: text/csv; charset=utf-8');
    header('Content-Disposition: attachment; filename="records-' . date('Y-m-d') . '.csv"');
    header('X-Content-Type-Options: nosniff');
    header('Cache-Control: no-store');
    echo "\u{FEFF}id,title,details,created,changed\r\n";
    foreach ($records as $record) {
        echo implode(',', [(string)(int)$record['id'], csvCell($record['title']), csvCell($record['details']),
            csvCell(formatTime($record['created_at'])), csvCell(formatTime($record['updated_at']))]) . "\r\n";
    }
}

// On a server with several nodes, a folder that they all share.
function uploadsFolder(): string
{
    return environment('CORVALA_UPLOADS', dataFolder() . '/uploads');
}

// Keeps letters, digits and a few harmless marks; never a path.
function safeFileName(string $name): string
{
    $name = basename(str_replace('\\', '/', $name));
    $name = preg_replace('/[^\p{L}\p{N}._ ()-]+/u', '_', $name) ?? '';
    $name = ltrim(trim($name), '.');
    if (strlen($name) > 120) {
        $extension = pathinfo($name, PATHINFO_EXTENSION);
        $extension = strlen($extension) <= 10 ? $extension : '';
        $name = rtrim(cutAtCharacter($name, 120 - strlen($extension) - 1), '.') . ($extension === '' ? '' : '.' . $extension);
    }
    return $name === '' ? 'file' : $name;
}

function cutAtCharacter(string $text, int $bytes): string
{
    $cut = substr($text, 0, $bytes);
    // Do not end in the middle of a character.
    while ($cut !== '' && preg_match('//u', $cut) !== 1) {
        $cut = substr($cut, 0, -1);
    }
    return $cut;
}

function formatSize(int $bytes): string
{
    if ($bytes < 1024) {
        return $bytes . ' bytes';
    }
    if ($bytes < 1024 * 1024) {
        return number_format($bytes / 1024, 1) . ' KB';
    }
    return number_format($bytes / 1024 / 1024, 1) . ' MB';
}

function filesPage(array $account): void
{
    $files = query('SELECT id, original_name, size, created_at FROM upload ORDER BY created_at DESC, id DESC')->fetchAll();
    page('Files', render('files', ['files' => $files]), $account, 'files');
}

function uploadFile(array $account): void
{
    $file = $_FILES['file'] ?? null;
    $error = is_array($file) ? ($file['error'] ?? UPLOAD_ERR_NO_FILE) : UPLOAD_ERR_NO_FILE;
    if (is_array($error)) {
        $error = UPLOAD_ERR_NO_FILE;
    }
    if ($error === UPLOAD_ERR_INI_SIZE || $error === UPLOAD_ERR_FORM_SIZE || ($error === UPLOAD_ERR_OK && $file['size'] > UPLOAD_LIMIT)) {
        flash('The file is larger than 10 MB; choose a smaller one.');
        redirect('/files');
        return;
    }
    if ($error !== UPLOAD_ERR_OK || !is_uploaded_file($file['tmp_name'])) {
        flash('No file arrived. Choose a file and upload it again.');
        redirect('/files');
        return;
    }
    $folder = uploadsFolder();
    if (!is_dir($folder)) {
        mkdir($folder, 0700, true);
    }
    $stored = bin2hex(random_bytes(16));
    if (!move_uploaded_file($file['tmp_name'], $folder . '/' . $stored)) {
        throw new \RuntimeException('Could not move the uploaded file into ' . $folder);
    }
    chmod($folder . '/' . $stored, 0600);
    $type = (new \finfo(FILEINFO_MIME_TYPE))->file($folder . '/' . $stored) ?: 'application/octet-stream';
    $name = safeFileName((string)$file['name']);
    query('INSERT INTO upload (original_name, stored_name, size, media_type) VALUES (?, ?, ?, ?)', [$name, $stored, (int)$file['size'], $type]);
    flash('Uploaded ' . $name . '.');
    redirect('/files');
}

function findFile(int $id): array
{
    $file = query('SELECT id, original_name, stored_name, size, media_type FROM upload WHERE id = ?', [$id])->fetch();
    if ($file === false || preg_match('/^[0-9a-f]{32}$/', $file['stored_name']) !== 1) {
        throw new HttpError('This file does not exist any more.', 404);
    }
    return $file;
}

function downloadFile(array $account, int $id): void
{
    $file = findFile($id);
    $path = uploadsFolder() . '/' . $file['stored_name'];
    if (!is_file($path)) {
        throw new HttpError('This file is missing from the data folder.', 404);
    }
    $ascii = preg_replace('/[^A-Za-z0-9._ ()-]/', '_', $file['original_name']);
    header('Content-Type: ' . (preg_match('#^[\w.+-]+/[\w.+-]+$#', $file['media_type']) ? $file['media_type'] : 'application/octet-stream'));
    header('Content-Disposition: attachment; filename="' . $ascii . '"; filename*=UTF-8\'\'' . rawurlencode($file['original_name']));
    header('Content-Length: ' . filesize($path));
    header('X-Content-Type-Options: nosniff');
    header('Cache-Control: no-store');
    readfile($path);
}

function deleteFile(array $account, int $id): void
{
    $file = findFile($id);
    query('DELETE FROM upload WHERE id = ?', [$id]);
    // The record goes even when its file went missing from the data folder.
    @unlink(uploadsFolder() . '/' . $file['stored_name']);
    flash('Deleted ' . $file['original_name'] . '.');
    redirect('/files');
}

function desktopPage(array $account): void
{
    page('Desktop', render('desktop'), $account, 'desktop');
}

function aboutPage(string $method): void
{
    page('About', render('about'), null, '', 'centered');
}

function aiPage(array $account): void
{
    $values = [
        'configured' => environment('CORVALA_AI_CONFIGURED') === '1',
        'model' => environment('CORVALA_AI_MODEL'),
        'address' => environment('CORVALA_AI_BASE_URL'),
    ];
    page('AI', render('ai', $values), $account, 'ai');
}
