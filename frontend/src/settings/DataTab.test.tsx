import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import i18n from '@/i18n';
import { installFakeShell } from '@/test/fakeShell';
import { useAuthStore } from '@/stores/auth';
import { CLEAR_MESSAGE_MS, DataTab, useDataTabState } from './DataTab';
import { backupFileName, exportSpanTooLong, formatDatabaseSize, resolveExportRange } from './dataTab';

describe('data tab helpers', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1536, '1.5 KB'],
    [1048576, '1.0 MB'],
    [1073741824, '1.00 GB'],
  ])('formats %d bytes as %s', (bytes, text) => expect(formatDatabaseSize(bytes)).toBe(text));

  it('resolves export ranges from a given day', () => {
    const today = new Date(2025, 2, 10);
    expect(resolveExportRange('7d', '', '', today)).toEqual({ start: '2025-03-03', end: '2025-03-10' });
    expect(resolveExportRange('all', '', '', today)).toEqual({ start: '2020-01-01', end: '2025-03-10' });
    expect(resolveExportRange('custom', '2025-01-05', '2025-01-01', today)).toEqual({ start: '2025-01-05', end: '2025-01-01' });
    expect(resolveExportRange('other', '', '', today)).toEqual({ start: '2025-02-08', end: '2025-03-10' });
    expect(backupFileName(today)).toBe('dayweaver-backup-2025-03-10.db');
  });

  it('tells a span longer than the export takes (7305 days) from one it takes', () => {
    expect(exportSpanTooLong('2020-01-01', '2039-12-31')).toBe(false);
    expect(exportSpanTooLong('2019-12-31', '2039-12-31')).toBe(true);
    expect(exportSpanTooLong('2025-01-05', '2025-01-01')).toBe(false);
  });
});

/** The tab with its state held outside it, as the settings frame holds it. */
function FramedDataTab() {
  return <DataTab state={useDataTabState()} />;
}

describe('DataTab', () => {
  let shell: ReturnType<typeof installFakeShell>;
  let savePath: string | null;
  let info: { sizeBytes: number; eventCount: number; trackedDays: number; appCount: number };
  let clearFails: boolean;
  let backupError: string | null;

  beforeEach(async () => {
    await i18n.changeLanguage('en-US');
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(window, 'alert').mockImplementation(() => {});
    useAuthStore.setState({ status: 'authenticated' });
    savePath = '/tmp/out.csv';
    clearFails = false;
    backupError = null;
    info = { sizeBytes: 2048, eventCount: 12, trackedDays: 3, appCount: 4 };
    shell = installFakeShell({
      get_database_info: () => info,
      export_data: (a) => `text of ${String(a.format)}`,
      'plugin:dialog|save': () => savePath,
      'plugin:fs|write_text_file': () => null,
      backup_database: () => {
        if (backupError) throw backupError;
        return null;
      },
      clear_data: () => {
        if (clearFails) throw '清理数据失败: database is locked';
        info = { sizeBytes: 1024, eventCount: 0, trackedDays: 0, appCount: 0 };
        return null;
      },
    });
  });

  afterEach(() => {
    shell.remove();
    vi.restoreAllMocks();
  });

  const calls = (cmd: string) => shell.calls.filter((c) => c.cmd === cmd).map((c) => c.args);

  it('shows the size and counts, and the restore card while signed in', async () => {
    render(<FramedDataTab />);
    expect(screen.getByTestId('database-size').textContent).toBe('...');
    await waitFor(() => expect(screen.getByTestId('database-size').textContent).toBe('2.0 KB'));
    expect(screen.getByTestId('database-counts').textContent).toContain('· 12 events · 3 days tracked · 4 apps');
    expect(screen.getByTestId('restore-card')).toBeTruthy();
  });

  it('shows a failed read of the size as an error with a retry instead of waiting for ever', async () => {
    let infoFails = true;
    shell.remove();
    shell = installFakeShell({
      get_database_info: () => {
        if (infoFails) throw '获取数据库信息失败: disk I/O error';
        return info;
      },
    });
    await i18n.changeLanguage('zh-CN');
    render(<FramedDataTab />);
    await waitFor(() => expect(screen.getByTestId('database-info-error').textContent).toBe('数据加载失败。重试'));
    expect(console.error).toHaveBeenCalledWith('获取数据库信息失败:', '获取数据库信息失败: disk I/O error');
    infoFails = false;
    fireEvent.click(screen.getByTestId('database-info-error-retry'));
    await waitFor(() => expect(screen.getByTestId('database-size').textContent).toBe('2.0 KB'));
    expect(screen.queryByTestId('database-info-error')).toBeNull();
  });

  it('exports the chosen range and writes the file; a cancelled dialog writes nothing', async () => {
    render(<FramedDataTab />);
    fireEvent.change(screen.getByTestId('export-range'), { target: { value: 'all' } });
    fireEvent.click(screen.getByTestId('export-json'));
    await waitFor(() => expect(screen.getByTestId('file-message').textContent).toBe('成功导出到: /tmp/out.csv'));
    const args = calls('export_data')[0];
    expect(args).toMatchObject({ format: 'json', startDate: '2020-01-01' });
    expect(calls('plugin:dialog|save')[0]).toEqual({
      options: {
        title: 'Export Data',
        defaultPath: `dayweaver-export-2020-01-01_${String(args.endDate)}.json`,
        filters: [{ name: 'JSON', extensions: ['json'] }],
      },
    });
    expect(calls('plugin:fs|write_text_file')).toEqual([{ path: '/tmp/out.csv', contents: 'text of json' }]);

    savePath = null;
    fireEvent.click(screen.getByTestId('export-csv'));
    await waitFor(() => expect(calls('export_data')).toHaveLength(2));
    await waitFor(() => expect(screen.queryByTestId('file-message')).toBeNull());
    expect(calls('plugin:fs|write_text_file')).toHaveLength(1);
  });

  it('titles the save dialogs with what is saved, in the interface language', async () => {
    const titles = () => calls('plugin:dialog|save').map((a) => (a.options as { title?: string }).title);
    await i18n.changeLanguage('zh-CN');
    render(<FramedDataTab />);
    fireEvent.click(screen.getByTestId('backup-database'));
    await waitFor(() => expect(screen.getByTestId('file-message')).toBeTruthy());
    fireEvent.click(screen.getByTestId('export-csv'));
    await waitFor(() => expect(calls('plugin:fs|write_text_file')).toHaveLength(1));
    await act(async () => {
      await i18n.changeLanguage('en-US');
    });
    fireEvent.click(screen.getByTestId('backup-database'));
    await waitFor(() => expect(calls('plugin:dialog|save')).toHaveLength(3));
    expect(titles()).toEqual(['保存数据库备份', '导出数据', 'Save Database Backup']);
  });

  it('keeps the last custom date when a date field is emptied', async () => {
    render(<FramedDataTab />);
    fireEvent.change(screen.getByTestId('export-range'), { target: { value: 'custom' } });
    fireEvent.change(screen.getByTestId('custom-start'), { target: { value: '2025-01-02' } });
    fireEvent.change(screen.getByTestId('custom-start'), { target: { value: '' } });
    fireEvent.click(screen.getByTestId('export-csv'));
    await waitFor(() => expect(calls('export_data')).toHaveLength(1));
    expect(calls('export_data')[0].startDate).toBe('2025-01-02');
  });

  it('says a custom range over twenty years is too long instead of asking for it', async () => {
    render(<FramedDataTab />);
    fireEvent.change(screen.getByTestId('export-range'), { target: { value: 'custom' } });
    fireEvent.change(screen.getByTestId('custom-start'), { target: { value: '1990-01-01' } });
    fireEvent.click(screen.getByTestId('export-csv'));
    await waitFor(() => expect(window.alert).toHaveBeenCalledWith('Choose a range of at most 20 years'));
    expect(calls('export_data')).toHaveLength(0);
  });

  it('backs up to the chosen path and alerts a failure', async () => {
    render(<FramedDataTab />);
    savePath = '/tmp/b.db';
    fireEvent.click(screen.getByTestId('backup-database'));
    await waitFor(() => expect(screen.getByTestId('file-message').textContent).toBe('Database backup successful: /tmp/b.db'));
    expect(calls('backup_database')).toEqual([{ destPath: '/tmp/b.db' }]);
    expect(String((calls('plugin:dialog|save')[0].options as { defaultPath: string }).defaultPath)).toMatch(
      /^dayweaver-backup-\d{4}-\d\d-\d\d\.db$/,
    );

    backupError = '备份数据库失败: output file already exists';
    fireEvent.click(screen.getByTestId('backup-database'));
    await waitFor(() =>
      expect(window.alert).toHaveBeenCalledWith('Database backup failed: 备份数据库失败: output file already exists'),
    );
  });

  it('says in the page\'s language that the open database cannot be backed up over', async () => {
    render(<FramedDataTab />);
    savePath = '/home/u/.local/share/com.dayweaver.desktop/dayweaver.db';
    backupError = '备份数据库失败: 不能覆盖正在使用的数据库文件';
    fireEvent.click(screen.getByTestId('backup-database'));
    await waitFor(() =>
      expect(window.alert).toHaveBeenCalledWith(
        'Database backup failed: The backup cannot be written over the database in use. Please choose another file.',
      ),
    );
    expect(screen.queryByTestId('file-message')).toBeNull();
    await waitFor(() => expect(screen.getByTestId('backup-database').hasAttribute('disabled')).toBe(false));
    await act(async () => {
      await i18n.changeLanguage('zh-CN');
    });
    fireEvent.click(screen.getByTestId('backup-database'));
    await waitFor(() =>
      expect(window.alert).toHaveBeenLastCalledWith('数据库备份失败: 不能把备份写到正在使用的数据库文件上，请另选一个文件。'),
    );
  });

  it('clears after confirmation, refreshes the counts and drops the message later', async () => {
    render(<FramedDataTab />);
    await waitFor(() => expect(screen.getByTestId('database-size').textContent).toBe('2.0 KB'));
    fireEvent.click(screen.getByTestId('clear-activity'));
    fireEvent.click(screen.getByTestId('clear-cancel'));
    expect(screen.queryByTestId('clear-confirm')).toBeNull();

    clearFails = true;
    fireEvent.click(screen.getByTestId('clear-all'));
    expect(screen.getByTestId('clear-confirm').textContent).toContain('Are you sure you want to clear all data?');
    fireEvent.click(screen.getByTestId('clear-confirm-button'));
    await waitFor(() => expect(window.alert).toHaveBeenCalledWith('清理数据失败: database is locked'));
    expect(screen.getByTestId('clear-confirm')).toBeTruthy();

    clearFails = false;
    fireEvent.click(screen.getByTestId('clear-confirm-button'));
    await waitFor(() => expect(screen.getByTestId('clear-message').textContent).toBe('Data cleared successfully'));
    expect(screen.queryByTestId('clear-confirm')).toBeNull();
    expect(screen.getByTestId('database-size').textContent).toBe('1.0 KB');
    expect(calls('clear_data')).toEqual([{ scope: 'all' }, { scope: 'all' }]);
    await waitFor(() => expect(screen.queryByTestId('clear-message')).toBeNull(), { timeout: CLEAR_MESSAGE_MS + 15_000 });
  });
});
