// The privacy policy and the terms of service, each in Chinese and English.
// The two versions of a document have the same sections with the same number
// of paragraphs; the operator's contact address is set at build time.
import { OPERATOR_CONTACT_EMAIL } from '@/lib/config';

export interface LegalSection {
  title: string;
  paragraphs: string[];
}

export interface LegalDocument {
  title: string;
  updatedAt: string;
  sections: LegalSection[];
}

const UPDATED = '2025-01-20';
const mail = OPERATOR_CONTACT_EMAIL;

export const privacyPolicyZh: LegalDocument = {
  title: 'Dayweaver 隐私协议',
  updatedAt: UPDATED,
  sections: [
    {
      title: '1. 概述',
      paragraphs: [
        '本隐私协议说明您在使用 Dayweaver 桌面应用及其相关服务时，我们如何收集、使用、存储、共享和保护您的个人信息，以及您对这些信息享有的权利。',
        '使用本软件即表示您已阅读并接受本协议。如您不同意本协议的任何内容，请停止使用本软件。',
      ],
    },
    {
      title: '2. 我们收集的信息',
      paragraphs: [
        '使用记录：应用和进程名称、应用标识、使用时段、在您开启相应选项时的窗口标题，以及您设置的分类和标签。这些数据保存在您设备上的本地数据库中；在您登录期间，它们会通过加密连接上传到我们的服务器。',
        '账号信息：您在注册或登录时提供的邮箱地址、显示名称和头像。',
        '设备信息：设备类型、操作系统版本和应用版本。',
        '同步记录：在您登录期间，上述使用记录会持续同步到我们的服务器，仅用于为您提供服务，我们不会出售这些数据。',
        '运行日志：调用时间、错误信息和请求标识等，这些信息不会直接识别您的身份。',
      ],
    },
    {
      title: '3. 我们如何使用信息',
      paragraphs: [
        '根据本地数据为您生成统计、分析和报告。',
        '管理您的账号，包括身份验证、保持登录状态和数据同步。',
        '保障安全，包括安全审计、欺诈检测和故障排查。',
        '基于匿名化统计改进产品，这些统计不会与您本人关联。',
      ],
    },
    {
      title: '4. 信息共享、转让与披露',
      paragraphs: [
        '我们不会出售、出租或交易您的个人信息。',
        '仅在以下情况下共享您的信息：获得您的同意；提供给负有保密义务、协助我们提供服务的服务商；依法律法规的要求。',
        '如发生合并、收购或资产出售，我们会要求接收方继续遵守本协议的承诺，并事先通知您。',
      ],
    },
    {
      title: '5. 信息存储与安全',
      paragraphs: [
        '本地数据保存在您设备上应用自己的存储空间中。',
        '账号和同步数据保存在受保护的服务器上，传输过程加密，并采用行业通行的安全措施。',
        '本地数据的保留由您决定；服务器上的数据在合理期限内或依法律要求保留，账号删除后将被删除或匿名化处理。',
      ],
    },
    {
      title: '6. 您的权利',
      paragraphs: [
        '访问权：您可以在应用中查看您的数据。',
        '更正权：您可以修改您的账号信息和分类设置。',
        '删除权：您可以通过清除应用数据或卸载应用删除本地数据，也可以通过应用内反馈或联系邮箱要求删除服务器上的数据。',
        '可携带权：您可以通过应用内的导出功能导出您的数据。',
        '撤回同意：您可以关闭同步、退出登录或停止使用本软件。',
      ],
    },
    {
      title: '7. 未成年人保护',
      paragraphs: [
        '本软件面向成年人。未满 14 周岁（或您所在地区规定的最低年龄）的用户应在监护人同意和指导下使用。',
        '如我们发现在未获监护人同意的情况下收集了未成年人的信息，将及时删除。',
      ],
    },
    {
      title: '8. Cookie 与类似技术',
      paragraphs: [
        '桌面应用本身不设置 Cookie；我们的网站和在线服务可能会使用 Cookie，您可以通过浏览器设置进行管理。',
      ],
    },
    {
      title: '9. 跨境数据传输',
      paragraphs: [
        '开启同步后，您的数据可能在您所在地区以外的服务器上处理，我们将遵守适用法律并采取相应的保护措施。',
      ],
    },
    {
      title: '10. 协议更新',
      paragraphs: [
        '我们可能修订本协议，修订版本将在应用内或网站上发布。',
        '重大变更将在生效前通知您；变更后继续使用本软件即表示您接受修订后的协议。',
      ],
    },
    {
      title: '11. 联系方式',
      paragraphs: [
        '如您对本协议有任何疑问，欢迎与我们联系。',
        `邮箱：${mail}`,
        '应用内反馈：设置 > 反馈',
      ],
    },
  ],
};

export const privacyPolicyEn: LegalDocument = {
  title: 'Dayweaver Privacy Policy',
  updatedAt: UPDATED,
  sections: [
    {
      title: '1. Introduction',
      paragraphs: [
        'This policy explains how we collect, use, store, share and protect your personal information when you use the Dayweaver desktop application and its services, and which rights you have over that information.',
        'By using the software you accept this policy. If you do not accept it, please stop using the software.',
      ],
    },
    {
      title: '2. Information We Collect',
      paragraphs: [
        'Tracking data: application and process names, application identifiers, usage periods, window titles when you enable them, and your categories and labels. It is kept in a local database on your device and, while you are signed in, uploaded to our servers over an encrypted connection.',
        'Account information: the e-mail address, display name and avatar you give when you register or sign in.',
        'Device information: device type, operating-system version and application version.',
        'Synchronised records: while you are signed in, your tracking records are uploaded continuously to provide the service to you. We do not sell them.',
        'Operational logs: call times, errors and request identifiers, which do not identify you directly.',
      ],
    },
    {
      title: '3. How We Use Your Information',
      paragraphs: [
        'To build the statistics, analyses and reports you see from your local data.',
        'To manage your account: authentication, keeping you signed in, and synchronisation.',
        'For security: audits, fraud detection and troubleshooting.',
        'To improve the product from anonymised statistics that are not linked to you.',
      ],
    },
    {
      title: '4. Information Sharing, Transfer, and Disclosure',
      paragraphs: [
        'We do not sell, rent or trade your personal information.',
        'We share it only with your consent, with service providers bound to confidentiality who help us run the service, or where the law requires it.',
        'In a merger or sale, the commitments of this policy pass to the new owner, and we will tell you beforehand.',
      ],
    },
    {
      title: '5. Data Storage and Security',
      paragraphs: [
        "Local data stays in the application's own storage on your device.",
        'Account and synchronised data are kept on protected servers, encrypted in transit, under industry-standard security measures.',
        'You decide how long local data is kept. Server data is kept for a reasonable period or as the law requires, and deleted or anonymised after your account is deleted.',
      ],
    },
    {
      title: '6. Your Rights',
      paragraphs: [
        'Access: you can view your data in the application.',
        'Correction: you can change your account details and your categories.',
        "Deletion: you can delete local data by clearing the application's data or uninstalling it, and ask us to delete server data through in-app feedback or the contact address.",
        "Portability: you can export your data with the application's export function.",
        'Withdrawal of consent: you can turn synchronisation off, sign out, or stop using the software.',
      ],
    },
    {
      title: "7. Children's Privacy",
      paragraphs: [
        "The software is meant for adults. Users under 14 (or the minimum age where they live) use it only with a guardian's consent and guidance.",
        "If we learn that we collected a minor's data without that consent, we delete it.",
      ],
    },
    {
      title: '8. Cookies and Similar Technologies',
      paragraphs: [
        'The desktop application sets no cookies. Our website and online services may use them; your browser settings control them.',
      ],
    },
    {
      title: '9. International Data Transfers',
      paragraphs: [
        'With synchronisation on, your data may be processed on servers outside your region, under the applicable law and with appropriate safeguards.',
      ],
    },
    {
      title: '10. Changes to This Policy',
      paragraphs: [
        'We may revise this policy and publish the revision in the application or on our website.',
        'We announce material changes before they apply; using the software after a change means you accept it.',
      ],
    },
    {
      title: '11. Contact Us',
      paragraphs: [
        'If you have questions about this policy, please contact us.',
        `Email: ${mail}`,
        'In-app feedback: Settings > Feedback',
      ],
    },
  ],
};

export const termsOfServiceZh: LegalDocument = {
  title: 'Dayweaver 用户使用协议',
  updatedAt: UPDATED,
  sections: [
    {
      title: '1. 协议范围与接受',
      paragraphs: [
        '本协议是您与我们之间就 Dayweaver 桌面应用及其相关服务订立的协议。',
        '注册、登录或使用本软件，即表示您接受本协议以及《隐私协议》。',
        '如您代表某一组织使用本软件，您确认有权代表该组织接受本协议。',
      ],
    },
    {
      title: '2. 账号与安全',
      paragraphs: [
        '注册和登录时，请提供真实、最新的信息。',
        '请妥善保管您的登录凭据，不要将账号转交他人；因账号被滥用造成的后果由您承担。',
        '您可以随时删除账号；删除后，服务器上的数据按《隐私协议》处理，本地数据仍由您保留。',
      ],
    },
    {
      title: '3. 软件许可',
      paragraphs: [
        '我们授予您一项可撤销、不可转让、非独占的个人许可，供您在个人或组织内部合法使用本软件。',
        '本许可不转让任何知识产权。您不得：对本软件进行反向工程；修改本软件；再分发本软件；将本软件用于商业转售；移除本软件中的任何权利声明。',
        '本协议未明确授予的一切权利均由我们保留。',
      ],
    },
    {
      title: '4. 服务内容与功能',
      paragraphs: [
        '本软件提供使用时间记录、活动分析与统计、分类、目标、专注模式、成就和数据同步等功能。',
        '部分功能需要登录和网络连接；我们会根据实际情况提供服务。',
        '服务内容可能调整、增加或减少，我们会尽力提前告知重大变化。',
      ],
    },
    {
      title: '5. 用户行为规范',
      paragraphs: [
        '您应遵守中华人民共和国法律法规以及您所在地的法律使用本软件。',
        '您不得：在他人不知情且未同意的情况下监视其设备或活动；攻击或干扰服务；以非法目的使用本软件；侵犯他人权利；传播恶意代码。',
      ],
    },
    {
      title: '6. 知识产权',
      paragraphs: [
        '本软件及其全部组成部分的知识产权归我们或我们的许可方所有。',
        '您保留对您的使用记录、设置和个人内容的权利，并授予我们为提供同步服务而处理这些内容的有限许可。',
      ],
    },
    {
      title: '7. 服务变更与中断',
      paragraphs: [
        '我们可能变更服务，重大变更会提前通知。',
        '服务可能因维护、不可抗力或第三方故障而中断。',
        '对于因此造成的数据丢失我们不承担责任，建议您定期备份数据。',
      ],
    },
    {
      title: '8. 免责声明与责任限制',
      paragraphs: [
        '本软件按“现状”和“现有”提供。',
        '在法律允许的范围内，我们不作任何明示或默示的保证。',
        '我们不对任何间接或后果性损失负责，也不对因您的设备、网络、第三方服务或您自身操作造成的损失负责。',
        '在法律不允许完全免责的情况下，我们的责任以法律允许的最低限度为限。',
      ],
    },
    {
      title: '9. 终止与退出',
      paragraphs: [
        '如您违反本协议，我们可以采取警告、限制功能、暂停或终止服务等措施。',
        '您可以卸载软件、删除账号，或要求删除您的全部数据来终止使用。',
        '本协议中依其性质应在终止后继续有效的条款，在终止后仍然有效。',
      ],
    },
    {
      title: '10. 适用法律与争议解决',
      paragraphs: [
        '本协议适用中华人民共和国法律，不适用其冲突法规则。',
        '争议应先友好协商；协商不成的，提交有管辖权的法院解决。',
        '境外用户应自行遵守当地法律，并保留当地法律赋予的强制性消费者权利。',
      ],
    },
    {
      title: '11. 其他条款',
      paragraphs: [
        '本协议任何条款无效的，不影响其他条款的效力。',
        '本协议与《隐私协议》构成双方之间的完整协议。',
        '我们未行使某项权利，不构成对该权利的放弃。',
        `如有疑问，请发送邮件至 ${mail}，或通过应用内反馈（设置 > 反馈）联系我们。`,
      ],
    },
  ],
};

export const termsOfServiceEn: LegalDocument = {
  title: 'Dayweaver Terms of Service',
  updatedAt: UPDATED,
  sections: [
    {
      title: '1. Acceptance of Terms',
      paragraphs: [
        'These terms are an agreement between you and us about the Dayweaver desktop application and its services.',
        'By registering, signing in or using the software you accept these terms together with the Privacy Policy.',
        'If you use the software for an organisation, you confirm that you have the authority to bind it.',
      ],
    },
    {
      title: '2. Account and Security',
      paragraphs: [
        'Register and sign in with true and current information.',
        'Keep your credentials safe and do not hand your account to others; you answer for any misuse of it.',
        'You may delete your account at any time. Server data is then handled as the Privacy Policy says; local data stays with you.',
      ],
    },
    {
      title: '3. Software License',
      paragraphs: [
        'We grant you a revocable, non-transferable, non-exclusive personal licence to use the software lawfully for personal or internal business purposes.',
        'The licence transfers no intellectual property. You may not reverse engineer, modify, redistribute or commercially resell the software, nor remove any notice from it.',
        'All rights not expressly granted are reserved.',
      ],
    },
    {
      title: '4. Services and Features',
      paragraphs: [
        'The software offers usage-time tracking, activity analysis and statistics, categories, goals, a focus mode, achievements and synchronisation.',
        'Some features need an account and a network connection; we provide them as circumstances allow.',
        'The offering may change; we try to announce material changes in advance.',
      ],
    },
    {
      title: '5. User Conduct',
      paragraphs: [
        'Use the software in keeping with the law that applies to you.',
        "You may not watch another person's device or activity without that person's knowledge and consent, attack or disrupt the service, use the software for unlawful purposes, infringe the rights of others, or spread malicious code.",
      ],
    },
    {
      title: '6. Intellectual Property',
      paragraphs: [
        'The software and all its parts belong to us or our licensors.',
        'You keep the rights to your tracking data, settings and personal content, and grant us a limited licence to process them for synchronisation.',
      ],
    },
    {
      title: '7. Service Modifications and Interruptions',
      paragraphs: [
        'We may change the service and will give advance notice of material changes.',
        'The service may be interrupted by maintenance, force majeure or failures of third parties.',
        'We are not liable for data lost through such interruptions; please back up your data regularly.',
      ],
    },
    {
      title: '8. Disclaimer of Warranties and Limitation of Liability',
      paragraphs: [
        'THE SOFTWARE IS PROVIDED "AS IS" AND "AS AVAILABLE".',
        'TO THE EXTENT THE LAW ALLOWS, WE GIVE NO WARRANTIES OF ANY KIND, EXPRESS OR IMPLIED.',
        'We are not liable for indirect or consequential damages, nor for losses caused by your device, your network, third-party services or your own actions.',
        'Where the law does not allow these exclusions, our liability is limited to the lowest amount the law permits.',
      ],
    },
    {
      title: '9. Termination',
      paragraphs: [
        'If you breach these terms we may warn you, restrict features, or suspend or end the service.',
        'You may stop at any time by uninstalling the software, deleting your account, or asking us to delete all your data.',
        'Provisions that by their nature outlast termination remain in force.',
      ],
    },
    {
      title: '10. Governing Law and Dispute Resolution',
      paragraphs: [
        "These terms are governed by the law of the People's Republic of China, without its conflict-of-law rules.",
        'Disputes are first settled by negotiation, and otherwise by a competent court.',
        'Users abroad answer for their local law and keep the mandatory consumer rights it gives them.',
      ],
    },
    {
      title: '11. General Provisions',
      paragraphs: [
        'If any provision is invalid, the others remain in force.',
        'These terms and the Privacy Policy are the entire agreement between you and us.',
        'Not exercising a right does not waive it.',
        `Questions: write to ${mail}, or use in-app feedback (Settings > Feedback).`,
      ],
    },
  ],
};

/** The document for the current language: English for en-US, Chinese otherwise. */
export function legalDocument(kind: 'privacy' | 'terms', language: string): LegalDocument {
  const en = language === 'en-US';
  if (kind === 'privacy') return en ? privacyPolicyEn : privacyPolicyZh;
  return en ? termsOfServiceEn : termsOfServiceZh;
}
