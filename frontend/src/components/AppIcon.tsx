import { useMemo, useState } from 'react';
import { convertFileSrc } from '@/lib/bridge';
import { cn } from '@/lib/utils';

interface Props {
  iconPath?: string | null;
  appName: string;
  size?: number;
  className?: string;
}

export function AppIcon({ iconPath, appName, size = 32, className = '' }: Props) {
  const [failed, setFailed] = useState(false);
  const src = useMemo(() => {
    if (!iconPath) return null;
    try {
      return convertFileSrc(iconPath);
    } catch (e) {
      console.error('Failed to convert icon path:', iconPath, e);
      return null;
    }
  }, [iconPath]);

  if (src && !failed) {
    return (
      <img
        src={src}
        alt={appName}
        width={size}
        height={size}
        loading="lazy"
        className={cn('rounded-lg object-contain', className)}
        style={{ width: size, height: size }}
        onError={(e) => {
          console.error('Failed to load icon:', iconPath, e);
          setFailed(true);
        }}
      />
    );
  }
  return (
    <div
      className={cn('flex items-center justify-center rounded-lg bg-muted/60 font-medium text-muted-foreground', className)}
      style={{ width: size, height: size, fontSize: size * 0.4 }}
    >
      {appName.charAt(0).toUpperCase()}
    </div>
  );
}
