import { useState } from 'react';
import { Globe } from 'lucide-react';
import { cn } from '@/lib/utils';

const FIRST_SERVICE = 'https://www.google.com';
const SECOND_SERVICE = 'https://icons.duckduckgo.com';

interface Props {
  domain: string;
  size?: number;
  className?: string;
}

export function DomainFavicon({ domain, size = 16, className }: Props) {
  const [stage, setStage] = useState(0);
  if (stage >= 2) return <Globe className={cn('text-muted-foreground', className)} style={{ width: size, height: size }} />;
  const encoded = encodeURIComponent(domain);
  const src =
    stage === 0 ? `${FIRST_SERVICE}/s2/favicons?domain=${encoded}&sz=${size * 2}` : `${SECOND_SERVICE}/ip3/${encoded}.ico`;
  return (
    <img
      src={src}
      alt=""
      width={size}
      height={size}
      className={cn('object-contain', className)}
      style={{ width: size, height: size }}
      onError={() => setStage((s) => s + 1)}
    />
  );
}
